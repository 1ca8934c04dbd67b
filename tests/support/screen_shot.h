#pragma once

// What a view shows, as the user sees it: the picture from its window's
// backing store (what the widgets painted, not a render made for the
// occasion) and every widget shown in it, with its place, its text, whether
// it painted and the least width its layout may give it.
//
//   PaintLog paints;
//   window->show();
//   const ScreenShot fresh = ScreenShot::of(window, paints);
//   EXPECT_EQ(fresh.faults(), QStringList());
//   ...hide and show again...
//   EXPECT_EQ(fresh.differencesTo(ScreenShot::of(window, paints)), QStringList());

#include "support/paint_log.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace quillory::testing {

struct ShownWidget {
    // The class, and the object name when it has one: "ElidedLabel SettingsTitle".
    QString name;
    // Its "text" property, when it has one.
    QString text;
    // In the view, and the part of it its parents do not clip.
    QRect rect;
    QRect visible;
    // The least width a layout gives it: its explicit minimum, else its
    // minimum size hint (none when its policy lets it be ignored).
    int leastWidth = 0;
    // It or a widget inside it painted since the log was cleared.
    bool painted = false;
    // The widget it stands in, by its place in the shot's list (-1: none).
    int parent = -1;
};

struct ScreenShot {
    QImage picture;
    std::vector<ShownWidget> widgets;

    // Lets the window finish what it animates, holds what it animates
    // without end (pulses, spinners) at its start, lets it paint, then takes
    // what the view shows, placed in the view. (The text cursor blinks unless
    // the application's cursor flash time is 0.)
    static ScreenShot of(QWidget* root, const PaintLog& paints);

    // What is wrong in the shot, one line each: a widget drawn narrower than
    // it may be (only the innermost: a row is as narrow as its parts), or a
    // widget shown that painted nothing (no paint at all, or a text whose
    // place in the picture is empty).
    QStringList faults() const;
    // How another shot of the same screen differs, one line each: widgets
    // that moved, changed size or text, came or went, and the pictures where
    // they differ beyond a few pixels.
    QStringList differencesTo(const ScreenShot& other) const;
};

} // namespace quillory::testing
