#include "ui/common/toolbar_button.h"

#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/plain_text.h"
#include "ui/common/shortcut_tooltip.h"

#include <QEnterEvent>
#include <QPainter>

namespace quillory {

ToolbarButton::ToolbarButton(Props props, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("ToolbarButton"));
    setAttribute(Qt::WA_Hover);
    // Reached by Tab, but a click leaves the focus where the user was typing.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (props_.onPressed) {
            // The handler may replace the props (and with them itself).
            const std::function<void()> run = props_.onPressed;
            run();
        }
    });
    setProps(std::move(props));
}

QString ToolbarButton::tooltipFor(const QString& text, const std::optional<AppShortcut>& shortcut)
{
    return shortcut ? tooltipWithKeys(text, *shortcut) : text;
}

void ToolbarButton::setProps(Props props)
{
    props_ = std::move(props);
    setToolTip(plainToolTip(tooltipFor(props_.tooltip, props_.shortcut)));
    setAccessibleName(props_.tooltip);
    setEnabled(static_cast<bool>(props_.onPressed));
    const int side = props_.size.value_or(defaultSize);
    setFixedSize(side, side);
    update();
}

int ToolbarButton::glyphSize() const
{
    return props_.size ? *props_.size / 2 : 16;
}

QSize ToolbarButton::sizeHint() const
{
    const int side = props_.size.value_or(defaultSize);
    return {side, side};
}

void ToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QColor fill = Qt::transparent;
    if (props_.selected)
        fill = colorOf(ColorRole::hover);
    else if (isEnabled() && isDown())
        fill = colorOf(ColorRole::border);
    else if (isEnabled() && hovered_)
        fill = colorOf(ColorRole::hover);
    if (fill.alpha()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 8, 8);
    }
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        p.setPen(QPen(colorOf(ColorRole::primary), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 7.25, 7.25);
    }
    QColor glyph = colorOf(props_.selected ? ColorRole::text : ColorRole::muted);
    if (!isEnabled())
        glyph.setAlphaF(0.38f);
    paintIconGlyph(p, box, props_.icon, glyphSize(), glyph);
}

void ToolbarButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToolbarButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace quillory
