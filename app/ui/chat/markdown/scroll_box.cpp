/*
 * Shows one child widget through a window that may be smaller than it, by placing the child at
 * minus the scroll offset. The wheel and the two bars change that offset through scrollTo(), which
 * clamps it and calls arrange() to move the child and bars. A resize, a new child or a changed
 * size hint goes to arrange() directly, which clamps again. The bars keep no position of their
 * own: they work out their handle from the box's sizes and offset at each paint.
 */
#include "ui/chat/markdown/scroll_box.h"

#include "core/theme/app_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace quillory {

// One bar: a rounded handle on a clear track; dragging it scrolls.
class ScrollBox::Bar : public QWidget {
public:
    Bar(ScrollBox* box, Qt::Orientation orientation) : QWidget(box), box_(box), orientation_(orientation)
    {
        setCursor(Qt::ArrowCursor);
    }

    // The handle's extent along the bar.
    QRectF handle() const
    {
        const QSize content = box_->contentSize();
        const QSize view = box_->viewport();
        const bool across = orientation_ == Qt::Horizontal;
        const double total = across ? content.width() : content.height();
        const double shown = across ? view.width() : view.height();
        const double length = across ? width() : height();
        // The handle takes the share of the bar that the view takes of the child, but at least 24
        // px so that it can still be grabbed. With a bar and view of 200 and a child of 800 it is
        // 50 long; at offset 300 of the 600 that can be scrolled it starts at 150 * 300 / 600 =
        // 75.
        const double size = std::max(24.0, length * shown / std::max(1.0, total));
        const double range = std::max(1.0, total - shown);
        const double at = (length - size) * (across ? box_->offset_.x() : box_->offset_.y()) / range;
        return across ? QRectF(at, 0, size, height()) : QRectF(0, at, width(), size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTokens::of().borderStrong);
        p.drawRoundedRect(handle(), barThickness / 2.0, barThickness / 2.0);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        grab_ = event->position();
        start_ = box_->offset_;
        const QRectF h = handle();
        if (!h.contains(event->position())) {
            // A click beside the handle brings it there.
            const bool across = orientation_ == Qt::Horizontal;
            const double centre = across ? h.center().x() : h.center().y();
            moveBy(across ? event->position().x() - centre : event->position().y() - centre);
            // Read again after the jump, since scrollTo() may have clamped it; a drag that follows
            // starts from where the box really is.
            start_ = box_->offset_;
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        box_->offset_ = start_;
        const QPointF d = event->position() - grab_;
        moveBy(orientation_ == Qt::Horizontal ? d.x() : d.y());
    }

private:
    // The inverse of handle(): turns a distance on the bar into one in the child. With the 200 px
    // bar and the 800 px child there, one pixel of handle travel is 600 / 150 = 4 pixels of
    // content.
    void moveBy(double pixels)
    {
        const QSize content = box_->contentSize();
        const QSize view = box_->viewport();
        const bool across = orientation_ == Qt::Horizontal;
        const double length = across ? width() : height();
        const double size = handle().width() * (across ? 1 : 0) + handle().height() * (across ? 0 : 1);
        const double range = across ? content.width() - view.width() : content.height() - view.height();
        const double step = range / std::max(1.0, length - size);
        QPoint to = box_->offset_;
        (across ? to.rx() : to.ry()) += int(std::lround(pixels * step));
        box_->scrollTo(to);
    }

    ScrollBox* box_;
    Qt::Orientation orientation_;
    // The pointer and the box's offset at the press. A drag is measured from these as one whole
    // distance, so the rounding of single moves does not add up.
    QPointF grab_;
    QPoint start_;
};

ScrollBox::ScrollBox(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The box owns its child: the previous one is deleted here, so pointers to it end with this call,
// and the current child must not be passed again.
void ScrollBox::setContent(QWidget* content, bool stretch)
{
    delete content_;
    content_ = content;
    stretch_ = stretch;
    if (content_) {
        content_->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        content_->show();
    }
    offset_ = {};
    arrange();
    updateGeometry();
}

void ScrollBox::setMaxHeight(int height)
{
    maxHeight_ = height;
    arrange();
    updateGeometry();
}

QSize ScrollBox::contentSize() const
{
    if (!content_)
        return {};
    QSize s = content_->sizeHint();
    // Stretching only widens: a child wider than the box keeps its hint and scrolls.
    if (stretch_)
        s.setWidth(std::max(s.width(), width()));
    return s;
}

bool ScrollBox::scrollsSideways(int width) const
{
    return content_ && content_->sizeHint().width() > width;
}

bool ScrollBox::scrollsDownwards() const
{
    return content_ && maxHeight_ > 0 && content_->sizeHint().height() > maxHeight_;
}

int ScrollBox::heightFor(int width) const
{
    if (!content_)
        return 0;
    int h = content_->sizeHint().height();
    if (maxHeight_ > 0)
        h = std::min(h, maxHeight_);
    // The sideways bar's strip comes on top of the maximum height. A child 300 high with a maximum
    // of 200 gives 200, or 208 when it is also too wide.
    return h + (scrollsSideways(width) ? barThickness + 2 : 0);
}

QSize ScrollBox::sizeHint() const
{
    const int w = content_ ? content_->sizeHint().width() : 0;
    return {w, heightFor(w)};
}

QSize ScrollBox::viewport() const
{
    // Only the sideways bar takes room from the view. The downward bar lies over the child's right
    // edge, so the width stays whole.
    const int bar = scrollsSideways(width()) ? barThickness + 2 : 0;
    return {width(), std::max(0, height() - bar)};
}

void ScrollBox::scrollTo(QPoint offset)
{
    const QSize content = contentSize();
    const QSize view = viewport();
    // The inner max keeps the upper bound at 0 when the child is smaller than the view; std::clamp
    // needs bounds in order.
    offset.setX(std::clamp(offset.x(), 0, std::max(0, content.width() - view.width())));
    offset.setY(std::clamp(offset.y(), 0, std::max(0, content.height() - view.height())));
    if (offset == offset_)
        return;
    offset_ = offset;
    arrange();
}

void ScrollBox::arrange()
{
    if (!content_)
        return;
    const QSize content = contentSize();
    const QSize view = viewport();
    // The box may have grown or the child shrunk since the offset was set, which would leave empty
    // space past the child's end.
    offset_.setX(std::clamp(offset_.x(), 0, std::max(0, content.width() - view.width())));
    offset_.setY(std::clamp(offset_.y(), 0, std::max(0, content.height() - view.height())));
    content_->setGeometry(QRect(-offset_, content));
    // The bars are made when first needed: most boxes never scroll.
    const bool across = content.width() > view.width();
    // Goes by the height the box really got, so a layout that gives it less than it asked for also
    // brings up the bar, even without a maximum height.
    const bool down = content.height() > view.height() && view.height() > 0;
    if (across && !across_)
        across_ = new Bar(this, Qt::Horizontal);
    if (down && !down_)
        down_ = new Bar(this, Qt::Vertical);
    if (across_) {
        across_->setVisible(across);
        // Ends 8 px early when both bars show, so that they do not cross in the corner.
        across_->setGeometry(0, height() - barThickness - 1, width() - (down ? barThickness + 2 : 0), barThickness);
        across_->raise();
        // Scrolling moves the handle but leaves the bar's geometry as it was, so the repaint has
        // to be asked for.
        across_->update();
    }
    if (down_) {
        down_->setVisible(down);
        down_->setGeometry(width() - barThickness - 1, 1, barThickness, view.height() - 2);
        down_->raise();
        down_->update();
    }
}

void ScrollBox::resizeEvent(QResizeEvent* event)
{
    arrange();
    QWidget::resizeEvent(event);
}

bool ScrollBox::event(QEvent* event)
{
    // The child changed its size.
    if (event->type() == QEvent::LayoutRequest) {
        arrange();
        // Passes the change on, so that the layout around the box asks for its height again.
        updateGeometry();
    }
    return QWidget::event(event);
}

void ScrollBox::wheelEvent(QWheelEvent* event)
{
    // Touchpads may report pixels. Otherwise the angle is used, in eighths of a degree: a common
    // wheel notch of 120 scrolls 60 px.
    QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
    if (event->modifiers() & Qt::ShiftModifier)
        delta = QPoint(delta.y(), 0);
    const QSize content = contentSize();
    const QSize view = viewport();
    const bool canAcross = content.width() > view.width() && delta.x() != 0;
    const bool canDown = content.height() > view.height() && delta.y() != 0;
    if (!canAcross && !canDown) {
        event->ignore(); // the transcript scrolls
        return;
    }
    const QPoint before = offset_;
    scrollTo(offset_ - QPoint(canAcross ? delta.x() : 0, canDown ? delta.y() : 0));
    // Already at the end in this direction: the event is left to the parent, so the wheel does not
    // get stuck over the box.
    if (offset_ == before)
        event->ignore();
    else
        event->accept();
}

} // namespace quillory
