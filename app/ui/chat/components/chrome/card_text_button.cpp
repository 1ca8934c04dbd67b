/*
 * Draws a flat label button whose look follows the state kept by PaintedButton. setProps() stores
 * the props and passes label and action on to the base; sizeHint() and paintEvent() then read the
 * stored props.
 */
#include "ui/chat/components/chrome/card_text_button.h"

#include "ui/common/color_role.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillory {

CardTextButton::CardTextButton(Props props, QWidget* parent) : PaintedButton(QStringLiteral("CardTextButton"), parent)
{
    setUpLabelButton();
    setProps(std::move(props));
}

void CardTextButton::setProps(Props props)
{
    // The move comes first, so the next line must read props_, not the emptied parameter.
    props_ = std::move(props);
    showLabel(props_.label, props_.onPressed);
}

QSize CardTextButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    double w = paddingX * 2 + fm.horizontalAdvance(props_.label);
    if (props_.icon)
        w += props_.iconSize + iconGap;
    // Rounded up so the label is not cut: a label of 50.3 with a 14 icon gives 16 + 50.3 + 20 =
    // 86.3, hence 87.
    return {int(std::ceil(w)), height};
}

void CardTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const State now = state();
    if (now == State::hovered || now == State::pressed) {
        QColor fill = colorOf(ColorRole::primary);
        fill.setAlphaF(now == State::pressed ? 0.14f : 0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 6, 6);
    }
    paintFocusRing(p, box, 0.75, 6);
    const QColor content = colorOf(now == State::disabled ? ColorRole::faint : ColorRole::primary);
    const double x = paintLeadingIcon(p, paddingX, props_.icon, props_.iconSize, iconGap, content);
    paintLabel(p, QRectF(x, 0, box.width() - x, box.height()), props_.label, content);
}

} // namespace quillory
