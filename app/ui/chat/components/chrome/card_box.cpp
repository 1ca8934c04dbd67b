/*
 * Paints the card's surface and border in place of the base class. The border's tint lives in the
 * inherited props and its opacity in borderAlpha_; setBorder changes them together and borderColor
 * joins them when painting.
 */
#include "ui/chat/components/chrome/card_box.h"

#include <QPainter>

#include <algorithm>

namespace quillory {

CardBox::CardBox(std::optional<QMargins> inset, std::optional<Tint> border, QWidget* parent)
    : OutlinedBox({.padding = inset, .radius = radius, .fill = Tint(ColorRole::surface), .border = border}, parent)
{
    setObjectName(QStringLiteral("CardBox"));
}

void CardBox::setBorder(std::optional<Tint> border, double alpha)
{
    Props p = props();
    // The opacity is no part of the props, so it is compared by itself.
    if (p.border == border && borderAlpha_ == alpha)
        return;
    p.border = border;
    borderAlpha_ = alpha;
    setProps(std::move(p));
}

QColor CardBox::borderColor() const
{
    if (!props().border)
        return colorOf(ColorRole::border);
    QColor c = props().border->resolve();
    // Scales the tint's own opacity: 0.5 at an alpha of 0.45 gives 0.225. The plain border colour
    // above ignores the alpha.
    c.setAlphaF(float(c.alphaF() * borderAlpha_));
    return c;
}

void CardBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = radius - 0.5;
    // The surface first, then the line over it: a tinted border at 45 % is
    // seen against the card, not against what lies beneath.
    p.setPen(Qt::NoPen);
    p.setBrush(colorOf(ColorRole::surface));
    p.drawRoundedRect(box, r, r);
    p.setPen(QPen(borderColor(), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, r, r);
}

} // namespace quillory
