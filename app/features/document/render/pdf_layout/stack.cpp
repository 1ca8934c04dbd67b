#include "features/document/render/pdf_layout/stack.h"

#include <QPainter>

#include <algorithm>

namespace quillory::pdf {

Stack& Stack::add(ElementPtr child)
{
    children_.push_back(Child{std::move(child), std::nullopt, {}});
    return *this;
}

Stack& Stack::addPositioned(Position position, ElementPtr child)
{
    children_.push_back(Child{std::move(child), position, {}});
    return *this;
}

QSizeF Stack::performLayout(const Constraints& constraints, const LayoutContext& context)
{
    QSizeF extent(0, 0);
    bool any = false;
    for (Child& child : children_) {
        if (child.position)
            continue;
        const QSizeF s = child.element->layout(constraints.loosened(), context);
        extent = extent.expandedTo(s);
        child.offset = QPointF(0, 0);
        any = true;
    }
    const QSizeF size = any ? constraints.atLeastMinimum(extent) : constraints.biggest();
    for (Child& child : children_) {
        if (!child.position)
            continue;
        const Position& p = *child.position;
        Constraints c = Constraints::unbounded();
        if (p.top && p.bottom) {
            const qreal h = std::max<qreal>(0, size.height() - *p.top - *p.bottom);
            c.minHeight = c.maxHeight = h;
        }
        child.element->layout(c, context);
        child.offset = QPointF(p.left.value_or(0), p.top.value_or(0));
        if (!p.top && p.bottom)
            child.offset.setY(size.height() - *p.bottom - child.element->size().height());
    }
    return size;
}

void Stack::paint(QPainter& painter, QPointF origin) const
{
    painter.save();
    painter.setClipRect(QRectF(origin, size()), Qt::IntersectClip);
    for (const Child& child : children_)
        child.element->paint(painter, origin + child.offset);
    painter.restore();
}

} // namespace quillory::pdf
