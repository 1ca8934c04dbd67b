/*
 * Keeps the selection, hover and tap state of a sidebar row and paints it. The setters and the
 * enter and leave events change the state and ask for a repaint, and an animation moves selection_
 * between 0 and 1 for paintEvent() to use as the fill's opacity. Rows add their content to row()
 * and listen to hoveredChanged.
 */
#include "ui/sidebar/row_surface.h"

#include "ui/common/accessible_role.h"
#include "ui/common/color_role.h"
#include "ui/common/focus_ring.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace quillory {

RowSurface::RowSurface(int indent, QWidget* parent) : Tappable(parent), animation_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("RowSurface"));
    setTapKeys(enterAndSpace(Qt::NoModifier));
    setMinimumHeight(minHeight);
    setAttribute(Qt::WA_Hover);
    FocusRing::drawnBy(this);
    AccessibleRole::set(this, QAccessible::ListItem);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(indent, 0, 8, 0);
    row_->setSpacing(8);
    animation_->setDuration(colorMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        selection_ = v.toDouble();
        update();
    });
}

void RowSurface::setOnTap(std::function<void()> onTap)
{
    Tappable::setOnTap(std::move(onTap));
    // hasTap() reflects the action stored just above, so this must come after the base call.
    setFocusPolicy(hasTap() ? Qt::TabFocus : Qt::NoFocus);
    setCursor(hasTap() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void RowSurface::setSelected(bool selected)
{
    AccessibleRole::setSelected(this, selected);
    if (selected == selected_)
        return;
    selected_ = selected;
    // A fade still running would otherwise go on overwriting selection_.
    animation_->stop();
    // A hidden row jumps to its end state, so it does not start fading when it appears.
    if (!isVisible()) {
        selection_ = selected ? 1 : 0;
        update();
        return;
    }
    // Starts from the current value: deselecting at 0.4 fades from 0.4 to 0 without a jump.
    animation_->setStartValue(selection_);
    animation_->setEndValue(selected ? 1.0 : 0.0);
    animation_->start();
    // The mark at the edge follows at once; only the fill fades.
    update();
}

void RowSurface::setHovered(bool hovered)
{
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    update();
    // Emitted after hovered_ is set, because the rows' slots read isHovered() again.
    emit hoveredChanged(hovered);
}

void RowSurface::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void RowSurface::leaveEvent(QEvent* event)
{
    setHovered(false);
    Tappable::leaveEvent(event);
}

void RowSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    const QColor hover = colorOf(ColorRole::hover);
    if (selection_ > 0)
        p.fillPath(shape, withAlpha(hover, selection_));
    if (hovered_ && hasTap())
        p.fillPath(shape, withAlpha(hover, 0.6));
    if (FocusRing::showsFor(this))
        FocusRing::paint(p, QRectF(rect()), radius);
    if (selected_) {
        // At the minimum height of 32 the bar is 32 - 18 = 14 high; below 18 the height is held at
        // 0.
        const QRectF bar(0, barInset, barWidth, std::max(0, height() - 2 * barInset));
        p.fillRect(bar, colorOf(ColorRole::primary));
    }
}

} // namespace quillory
