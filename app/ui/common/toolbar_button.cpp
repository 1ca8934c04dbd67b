/*
 * Turns one Props value into a square icon button and paints it. setProps() replaces the whole set
 * at once and derives the tooltip, accessible name, action and fixed size from it; paintEvent()
 * reads the same props together with the button's current state, so a new look needs only another
 * setProps().
 */
#include "ui/common/toolbar_button.h"

#include "ui/common/color_role.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/plain_text.h"
#include "ui/common/shortcut_tooltip.h"

#include <QPainter>

namespace quillory {

ToolbarButton::ToolbarButton(Props props, QWidget* parent) : PaintedButton(QStringLiteral("ToolbarButton"), parent)
{
    // Reached by Tab, but a click leaves the focus where the user was typing.
    setFocusPolicy(Qt::TabFocus);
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
    // The plain text without the keys, unlike the tooltip.
    setAccessibleName(props_.tooltip);
    setAction(props_.onPressed);
    const int side = props_.size.value_or(defaultSize);
    setFixedSize(side, side);
    update();
}

int ToolbarButton::glyphSize() const
{
    // Half the side in whole pixels: a size of 26 gives 13, and so does 27.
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
    const State now = state();
    QColor fill = Qt::transparent;
    // Selection is tested first, so a selected button keeps its fill while hovered or pressed.
    if (props_.selected)
        fill = colorOf(ColorRole::hover);
    else if (now == State::pressed)
        fill = colorOf(ColorRole::border);
    else if (now == State::hovered)
        fill = colorOf(ColorRole::hover);
    // At rest the fill is still transparent, with alpha 0, and no box is drawn.
    if (fill.alpha()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 8, 8);
    }
    paintFocusRing(p, box, 0.75, 8);
    QColor glyph = colorOf(props_.selected ? ColorRole::text : ColorRole::muted);
    if (now == State::disabled)
        glyph.setAlphaF(0.38f);
    paintIconGlyph(p, box, props_.icon, glyphSize(), glyph);
}

} // namespace quillory
