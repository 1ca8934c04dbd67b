#pragma once

// The action button of cards: the medium label style, 10 left and right and
// 6 above and below, at least 30 high. Primary or danger: filled (with the
// danger colour when the danger flag is set, else the primary colour);
// neither: outlined. An icon, when given, comes at 13 before the label.
// Without an action it is disabled.
//
//   auto* open = new ComponentButton({.label = l10n.exportOpen(), .icon = icons::externalLink,
//                                     .onPressed = [path] { ... }});

#include "ui/common/painted_button.h"

#include <functional>

namespace quillory {

class ComponentButton : public PaintedButton {
    Q_OBJECT
public:
    static constexpr int paddingX = 10;
    static constexpr int paddingY = 6;
    static constexpr int minHeight = 30;
    static constexpr int iconSize = 13;
    static constexpr int iconGap = 6;
    static constexpr double radius = 8;

    struct Props {
        QString label;
        char32_t icon = 0;
        // None: the button is disabled.
        std::function<void()> onPressed;
        bool primary = false;
        bool danger = false;
    };

    explicit ComponentButton(Props props, QWidget* parent = nullptr);

    void setProps(Props props);
    const Props& props() const { return props_; }
    bool isFilled() const { return props_.primary || props_.danger; }
    // The fill of a filled button, the text colour of an outlined one.
    QColor accentColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Props props_;
};

} // namespace quillory
