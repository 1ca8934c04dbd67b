#pragma once

// One navigation row of the sidebar: a 15-pixel icon, the label, and while
// hovered the key text of its shortcut at the right. A row without a tap
// action is disabled: muted, out of the Tab order, disabled for screen
// readers, and a tap does nothing.

#include "ui/shortcuts/app_shortcut.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillory {

class ElidedLabel;
class IconGlyph;
class RowSurface;

class NavRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSize = 15;

    struct Props {
        char32_t icon = 0;
        QString label;
        std::optional<AppShortcut> shortcut;
        bool selected = false;
        // None: the row is disabled.
        std::function<void()> onTap;
    };

    explicit NavRow(Props props, QWidget* parent = nullptr);
    void setProps(Props props);
    const Props& props() const { return props_; }

    RowSurface* surface() const { return surface_; }
    ElidedLabel* label() const { return label_; }
    // The shortcut's keys, shown only while hovered.
    ElidedLabel* hint() const { return hint_; }

private:
    void refresh();

    Props props_;
    RowSurface* surface_;
    IconGlyph* icon_;
    ElidedLabel* label_;
    ElidedLabel* hint_;
};

} // namespace quillory
