#include "features/document/render/pdf_layout/box.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillory::pdf {

QMarginsF Box::inset() const
{
    return padding_ + QMarginsF(std::max<qreal>(0, left_.width), std::max<qreal>(0, top_.width),
                                std::max<qreal>(0, right_.width), std::max<qreal>(0, bottom_.width));
}

QSizeF Box::performLayout(const Constraints& constraints, const LayoutContext& context)
{
    Constraints inner = constraints.deflated(margin_);
    if (width_)
        inner = inner.withTightWidth(*width_);
    if (height_)
        inner = inner.withTightHeight(*height_);
    QSizeF content(0, 0);
    if (child_) {
        const QMarginsF in = inset();
        const QSizeF s = child_->layout(inner.deflated(in), context);
        content = QSizeF(s.width() + in.left() + in.right(), s.height() + in.top() + in.bottom());
    }
    const QSizeF box = inner.atLeastMinimum(content);
    return QSizeF(box.width() + margin_.left() + margin_.right(), box.height() + margin_.top() + margin_.bottom());
}

void Box::paint(QPainter& painter, QPointF origin) const
{
    const QSizeF outer = size();
    const QRectF rect(origin.x() + margin_.left(), origin.y() + margin_.top(),
                      outer.width() - margin_.left() - margin_.right(),
                      outer.height() - margin_.top() - margin_.bottom());
    // Most boxes only space their child: nothing of their own to draw, and
    // no painter state written to the page for it.
    const bool bordered = !left_.isNone() || !top_.isNone() || !right_.isNone() || !bottom_.isNone();
    if (!fill_ && !bordered) {
        if (child_) {
            const QMarginsF in = inset();
            child_->paint(painter, rect.topLeft() + QPointF(in.left(), in.top()));
        }
        return;
    }
    // What the box changes is put back by hand: a save and restore of the
    // whole state is written to the page and marks all of it changed.
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    if (fill_) {
        painter.setBrush(*fill_);
        if (shape_ == BoxShape::circle)
            painter.drawEllipse(rect);
        else if (radius_ > 0)
            painter.drawRoundedRect(rect, radius_, radius_);
        else
            painter.drawRect(rect);
    }
    const bool uniform = left_.width == top_.width && left_.width == right_.width &&
                         left_.width == bottom_.width && left_.color == top_.color &&
                         left_.color == right_.color && left_.color == bottom_.color;
    if (uniform && !left_.isNone() && (radius_ > 0 || shape_ == BoxShape::circle)) {
        const qreal w = left_.width;
        QPen pen(left_.color, w);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const QRectF r = rect.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        if (shape_ == BoxShape::circle)
            painter.drawEllipse(r);
        else
            painter.drawRoundedRect(r, std::max<qreal>(0, radius_ - w / 2), std::max<qreal>(0, radius_ - w / 2));
    } else {
        // Square sides, each a filled strip inside the box.
        if (!top_.isNone())
            painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), top_.width), top_.color);
        if (!bottom_.isNone())
            painter.fillRect(QRectF(rect.left(), rect.bottom() - bottom_.width, rect.width(), bottom_.width),
                             bottom_.color);
        if (!left_.isNone())
            painter.fillRect(QRectF(rect.left(), rect.top(), left_.width, rect.height()), left_.color);
        if (!right_.isNone())
            painter.fillRect(QRectF(rect.right() - right_.width, rect.top(), right_.width, rect.height()),
                             right_.color);
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setBrush(brush);
    painter.setPen(pen);
    if (child_) {
        const QMarginsF in = inset();
        child_->paint(painter, rect.topLeft() + QPointF(in.left(), in.top()));
    }
}

QSizeF Padding::performLayout(const Constraints& constraints, const LayoutContext& context)
{
    const QSizeF s = child_->layout(constraints.deflated(padding_), context);
    return constraints.atLeastMinimum(QSizeF(s.width() + padding_.left() + padding_.right(),
                                             s.height() + padding_.top() + padding_.bottom()));
}

void Padding::paint(QPainter& painter, QPointF origin) const
{
    child_->paint(painter, origin + QPointF(padding_.left(), padding_.top()));
}

QSizeF Align::performLayout(const Constraints& constraints, const LayoutContext& context)
{
    const QSizeF child = child_->layout(constraints.loosened(), context);
    const QSizeF own(constraints.hasBoundedWidth() ? std::max(constraints.maxWidth, child.width())
                                                   : std::max(constraints.minWidth, child.width()),
                     constraints.hasBoundedHeight() ? std::max(constraints.maxHeight, child.height())
                                                    : std::max(constraints.minHeight, child.height()));
    switch (alignment_) {
    case Alignment::topLeft:
        offset_ = QPointF(0, 0);
        break;
    case Alignment::center:
        offset_ = QPointF((own.width() - child.width()) / 2, (own.height() - child.height()) / 2);
        break;
    case Alignment::bottomLeft:
        offset_ = QPointF(0, own.height() - child.height());
        break;
    }
    return own;
}

void Align::paint(QPainter& painter, QPointF origin) const
{
    child_->paint(painter, origin + offset_);
}

} // namespace quillory::pdf
