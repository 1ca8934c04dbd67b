#pragma once

// A small rounded label: a status, a count, a kind. Filled with its colour
// at 10 % (or outlined on the surface), its label in the small label style
// at weight 600 in its colour, after an optional 11-px glyph or, while busy,
// a 10-px spinner instead of the glyph.
//
//   auto* pill = new Pill({.label = l10n.previewOutdated(), .color = ColorRole::warning,
//                          .icon = icons::alertTriangle, .outlined = true});

#include "ui/common/color_role.h"

#include <QWidget>

#include <optional>

namespace quillory {

class SpinnerClock;

class Pill : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    struct Props {
        QString label;
        // None: the muted text colour.
        std::optional<Tint> color;
        char32_t icon = 0;
        bool busy = false;
        bool outlined = false;
    };

    static constexpr int radius = 20;
    static constexpr int iconSize = 11;
    static constexpr int spinnerSize = 10;
    static constexpr double spinnerStroke = 1.5;

    explicit Pill(Props props, QWidget* parent = nullptr);
    Pill() : Pill(Props{}) {}

    void setProps(Props props);
    const Props& props() const { return props_; }
    QString text() const { return props_.label; }
    QColor color() const;
    // What leads the label: nothing, the glyph or the spinner.
    enum class Lead { none, icon, spinner };
    Lead lead() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    Props props_;
    SpinnerClock* spinner_;
};

} // namespace quillory
