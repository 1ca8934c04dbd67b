/*
 * Sizes and paints a flat text button with an optional icon before its label. The props drive its
 * state: setProps passes the label on to the button and its accessible name, and a button without
 * a handler is disabled, which also turns its content faint. Hover and press only change the fill
 * behind the content.
 */
#include "ui/chat/components/card_text_button.h"

#include "core/theme/app_theme.h"
#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillory {

CardTextButton::CardTextButton(Props props, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("CardTextButton"));
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(TextTheme::of().labelMedium.font());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (props_.onPressed) {
            // Runs a copy, because the handler may call setProps, which would replace the function
            // while it is still running.
            const std::function<void()> run = props_.onPressed;
            run();
        }
    });
    setProps(std::move(props));
}

void CardTextButton::setProps(Props props)
{
    props_ = std::move(props);
    setText(props_.label);
    setAccessibleName(props_.label);
    setEnabled(static_cast<bool>(props_.onPressed));
    // The size policy is fixed, so the layout must ask for the hint again when a label or icon
    // changes it.
    updateGeometry();
    update();
}

QSize CardTextButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    double w = paddingX * 2 + fm.horizontalAdvance(props_.label);
    if (props_.icon)
        w += props_.iconSize + iconGap;
    // Rounded up so that the fraction is not taken from the room at the right: 80.2 becomes 81.
    return {int(std::ceil(w)), height};
}

void CardTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (isEnabled() && (hovered_ || isDown())) {
        QColor fill = colorOf(ColorRole::primary);
        fill.setAlphaF(isDown() ? 0.14f : 0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 6, 6);
    }
    // Qt sets this attribute on the window when the focus moves by keyboard, so a click with the
    // mouse does not bring up the ring.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(colorOf(ColorRole::primary), 1.5));
        p.setBrush(Qt::NoBrush);
        // Moved in by half the 1.5 pen, so the ring stays inside the widget; the radius shrinks
        // alike, 6 - 0.75 = 5.25.
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 5.25, 5.25);
    }
    QColor content = colorOf(ColorRole::primary);
    if (!isEnabled())
        content = colorOf(ColorRole::faint);
    double x = paddingX;
    if (props_.icon) {
        paintIconGlyph(p, QRectF(x, (box.height() - props_.iconSize) / 2, props_.iconSize, props_.iconSize),
                       props_.icon, props_.iconSize, content);
        x += props_.iconSize + iconGap;
    }
    const QFontMetricsF fm(font());
    p.setPen(content);
    p.setFont(font());
    // Runs to the right edge, so a button squeezed below its hint uses up the right padding before
    // the label is cut.
    const QRectF textBox(x, 0, box.width() - x, box.height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(props_.label, Qt::ElideRight, textBox.width()));
}

void CardTextButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CardTextButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quillory
