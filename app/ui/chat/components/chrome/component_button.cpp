/*
 * Draws a filled or outlined action button, centring icon and label as one group. setProps()
 * stores the props and hands label and action to PaintedButton, whose state() then selects the
 * colours in paintEvent(). The paint code and sizeHint() use the same paddings and gaps, so they
 * must change together.
 */
#include "ui/chat/components/chrome/component_button.h"

#include "ui/common/color_role.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillory {

ComponentButton::ComponentButton(Props props, QWidget* parent) : PaintedButton(QStringLiteral("ComponentButton"), parent)
{
    setUpLabelButton();
    setProps(std::move(props));
}

void ComponentButton::setProps(Props props)
{
    props_ = std::move(props);
    showLabel(props_.label, props_.onPressed);
}

QColor ComponentButton::accentColor() const
{
    // Danger is tested first and wins when both flags are set.
    if (props_.danger)
        return colorOf(ColorRole::danger);
    if (props_.primary)
        return colorOf(ColorRole::primary);
    return colorOf(ColorRole::text);
}

QSize ComponentButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    double w = paddingX * 2 + fm.horizontalAdvance(props_.label);
    if (props_.icon)
        w += iconSize + iconGap;
    // The minimum holds for small fonts: a font 16 high needs 28 and gets 30, one 20 high gets 32.
    const double h = std::max<double>(minHeight, paddingY * 2 + fm.height());
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void ComponentButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const State now = state();
    const bool enabled = now != State::disabled;
    const bool touched = now == State::hovered || now == State::pressed;
    QColor content;
    if (isFilled()) {
        // A disabled button drops its accent, so primary and danger look alike then.
        QColor fill = enabled ? accentColor() : withAlpha(colorOf(ColorRole::text), 0.12);
        if (touched)
            fill = fill.lighter(now == State::pressed ? 115 : 108);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, radius, radius);
        content = enabled ? colorOf(ColorRole::onPrimary) : withAlpha(colorOf(ColorRole::text), 0.38);
    } else {
        if (touched) {
            p.setPen(Qt::NoPen);
            p.setBrush(colorOf(now == State::pressed ? ColorRole::border : ColorRole::hover));
            p.drawRoundedRect(box, radius, radius);
        }
        p.setPen(QPen(colorOf(enabled ? ColorRole::borderStrong : ColorRole::border), 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel inwards puts the 1-px pen wholly inside the widget and on whole pixels; the
        // radius shrinks with it.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        // Disabled: the text colour at 38 %, as the theme's own disabled
        // buttons, so it reads as unavailable in both themes.
        content = enabled ? colorOf(ColorRole::text) : withAlpha(colorOf(ColorRole::text), 0.38);
    }
    paintFocusRing(p, box, 1, radius);
    const QFontMetricsF fm(font());
    const double textWidth = fm.horizontalAdvance(props_.label);
    const double contentWidth = textWidth + (props_.icon ? iconSize + iconGap : 0);
    // A box of 120 with a text of 50 and an icon holds 69 of content, which starts at 25.5. In a
    // narrow box the start stays at the padding of 10 and the label loses room instead.
    const double x =
        paintLeadingIcon(p, std::max<double>(paddingX, (box.width() - contentWidth) / 2), props_.icon, iconSize, iconGap, content);
    paintLabel(p, QRectF(x, 0, box.width() - x - paddingX + 1, box.height()), props_.label, content);
}

} // namespace quillory
