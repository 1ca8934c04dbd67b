#include "features/document/render/pdf_layout/flex.h"

#include "features/document/render/pdf_layout/box.h"

#include <algorithm>

namespace quillory::pdf {

namespace {

struct Axes {
    bool vertical;
    qreal main(QSizeF s) const { return vertical ? s.height() : s.width(); }
    qreal cross(QSizeF s) const { return vertical ? s.width() : s.height(); }
    QSizeF size(qreal main, qreal cross) const { return vertical ? QSizeF(cross, main) : QSizeF(main, cross); }
    QPointF point(qreal main, qreal cross) const { return vertical ? QPointF(cross, main) : QPointF(main, cross); }
    qreal maxMain(const Constraints& c) const { return vertical ? c.maxHeight : c.maxWidth; }
    qreal minMain(const Constraints& c) const { return vertical ? c.minHeight : c.minWidth; }
    qreal maxCross(const Constraints& c) const { return vertical ? c.maxWidth : c.maxHeight; }
    qreal minCross(const Constraints& c) const { return vertical ? c.minWidth : c.minHeight; }
    Constraints make(qreal minMain, qreal maxMain, qreal minCross, qreal maxCross) const
    {
        return vertical ? Constraints{minCross, maxCross, minMain, maxMain}
                        : Constraints{minMain, maxMain, minCross, maxCross};
    }
};

} // namespace

Flex::Flex(Axis axis, CrossAlign cross, MainSize main) : axis_(axis), cross_(cross), main_(main) {}

Flex& Flex::add(ElementPtr child)
{
    children_.push_back(Child{std::move(child), 0, {}});
    return *this;
}

Flex& Flex::addFlexible(ElementPtr child, int flex)
{
    children_.push_back(Child{std::move(child), std::max(1, flex), {}});
    return *this;
}

Flex& Flex::addGap(qreal length)
{
    auto gap = std::make_unique<Box>();
    if (axis_ == Axis::vertical)
        gap->setHeight(length);
    else
        gap->setWidth(length);
    return add(std::move(gap));
}

QSizeF Flex::performLayout(const Constraints& c, const LayoutContext& context)
{
    const Axes ax{axis_ == Axis::vertical};
    const qreal maxMain = ax.maxMain(c);
    const qreal maxCross = ax.maxCross(c);
    const bool stretch = cross_ == CrossAlign::stretch && maxCross < kUnbounded;
    const qreal childMinCross = stretch ? maxCross : 0;

    qreal used = 0;
    qreal crossExtent = 0;
    int totalFlex = 0;
    for (Child& child : children_) {
        if (child.flex > 0 && maxMain < kUnbounded) {
            totalFlex += child.flex;
            continue;
        }
        const QSizeF s = child.element->layout(ax.make(0, kUnbounded, childMinCross, maxCross), context);
        used += ax.main(s);
        crossExtent = std::max(crossExtent, ax.cross(s));
    }
    if (totalFlex > 0) {
        const qreal free = std::max<qreal>(0, maxMain - used);
        for (Child& child : children_) {
            if (child.flex == 0)
                continue;
            const qreal share = free * child.flex / totalFlex;
            const QSizeF s = child.element->layout(ax.make(share, share, childMinCross, maxCross), context);
            used += ax.main(s);
            crossExtent = std::max(crossExtent, ax.cross(s));
        }
    }

    qreal mainLength = used;
    if (main_ == MainSize::max && maxMain < kUnbounded)
        mainLength = std::max(maxMain, used);
    mainLength = std::max(mainLength, ax.minMain(c));
    qreal crossLength = stretch ? std::max(maxCross, crossExtent) : std::max(crossExtent, ax.minCross(c));

    qreal at = 0;
    for (Child& child : children_) {
        const QSizeF s = child.element->size();
        qreal crossAt = 0;
        if (cross_ == CrossAlign::center)
            crossAt = (crossLength - ax.cross(s)) / 2;
        child.offset = ax.point(at, crossAt);
        at += ax.main(s);
    }
    return ax.size(mainLength, crossLength);
}

void Flex::paint(QPainter& painter, QPointF origin) const
{
    for (const Child& child : children_)
        child.element->paint(painter, origin + child.offset);
}

std::unique_ptr<Flex> makeColumn(CrossAlign cross, MainSize main)
{
    return std::make_unique<Flex>(Axis::vertical, cross, main);
}

std::unique_ptr<Flex> makeRow(CrossAlign cross, MainSize main)
{
    return std::make_unique<Flex>(Axis::horizontal, cross, main);
}

} // namespace quillory::pdf
