#pragma once

// A compact text button of a card (a progress card's steps toggle, a change
// summary's Undo): an optional glyph and the label in the primary colour on
// no background, tinted on hover. Without an action it is disabled.

#include "ui/common/painted_button.h"

#include <functional>

namespace quillory {

class CardTextButton : public PaintedButton {
    Q_OBJECT
public:
    static constexpr int paddingX = 8;
    static constexpr int height = 28;
    static constexpr int iconGap = 6;

    struct Props {
        QString label;
        char32_t icon = 0;
        int iconSize = 14;
        // None: disabled.
        std::function<void()> onPressed;
    };

    explicit CardTextButton(Props props, QWidget* parent = nullptr);

    void setProps(Props props);
    const Props& props() const { return props_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Props props_;
};

} // namespace quillory
