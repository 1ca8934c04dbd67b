/*
 * Paints a push button by hand, filled or outlined, and runs a handler from its props on a click.
 * Label, icon, colours and handler all come in through setProps, which also renews the enabled
 * state and asks for a new layout and paint. sizeHint and paintEvent measure with the same font,
 * paddings and icon gap, so a change to one must be made in the other as well.
 */
#include "ui/chat/components/component_button.h"

#include "core/theme/app_theme.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillory {

ComponentButton::ComponentButton(Props props, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("ComponentButton"));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(TextTheme::of().labelMedium.font());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (props_.onPressed) {
            // The handler may replace the props, and with them itself.
            const std::function<void()> run = props_.onPressed;
            run();
        }
    });
    setProps(std::move(props));
}

void ComponentButton::setProps(Props props)
{
    props_ = std::move(props);
    setText(props_.label);
    setAccessibleName(props_.label);
    // Without a handler the button is disabled, so neither mouse nor keyboard can press it.
    setEnabled(static_cast<bool>(props_.onPressed));
    updateGeometry();
    update();
}

QColor ComponentButton::accentColor() const
{
    // Danger wins when both flags are set.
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
    const double h = std::max<double>(minHeight, paddingY * 2 + fm.height());
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void ComponentButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const bool enabled = isEnabled();
    QColor content;
    if (isFilled()) {
        QColor fill = enabled ? accentColor() : withAlpha(colorOf(ColorRole::text), 0.12);
        // A press wins over hovering: 115 makes the fill 15 % brighter, 108 only 8 %.
        if (enabled && (isDown() || hovered_))
            fill = fill.lighter(isDown() ? 115 : 108);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, radius, radius);
        content = enabled ? colorOf(ColorRole::onPrimary) : withAlpha(colorOf(ColorRole::text), 0.38);
    } else {
        if (enabled && (isDown() || hovered_)) {
            p.setPen(Qt::NoPen);
            p.setBrush(colorOf(isDown() ? ColorRole::border : ColorRole::hover));
            p.drawRoundedRect(box, radius, radius);
        }
        p.setPen(QPen(colorOf(enabled ? ColorRole::borderStrong : ColorRole::border), 1));
        p.setBrush(Qt::NoBrush);
        // A pen 1 wide is centred on its path, so the inset of 0.5 keeps the whole line inside the
        // widget; the radius shrinks with it to keep the corners concentric.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        // Disabled: the text colour at 38 %, as the theme's own disabled
        // buttons, so it reads as unavailable in both themes.
        content = enabled ? colorOf(ColorRole::text) : withAlpha(colorOf(ColorRole::text), 0.38);
    }
    // The ring shows only after the keyboard has moved the focus in this window, not after a mere
    // click.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(colorOf(ColorRole::primary), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    const QFontMetricsF fm(font());
    const double textWidth = fm.horizontalAdvance(props_.label);
    const double contentWidth = textWidth + (props_.icon ? iconSize + iconGap : 0);
    // Centres icon and label; content wider than the box starts at the left padding and is elided
    // at the right.
    double x = std::max<double>(paddingX, (box.width() - contentWidth) / 2);
    if (props_.icon) {
        paintIconGlyph(p, QRectF(x, (box.height() - iconSize) / 2, iconSize, iconSize), props_.icon, iconSize, content);
        x += iconSize + iconGap;
    }
    p.setPen(content);
    p.setFont(font());
    // In a box of exactly the text width plus both paddings, x is paddingX and the text gets its
    // width plus 1, so rounding does not elide a label that fits.
    const QRectF textBox(x, 0, box.width() - x - paddingX + 1, box.height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(props_.label, Qt::ElideRight, textBox.width()));
}

void ComponentButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ComponentButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quillory
