#pragma once

#include "features/document/render/pdf_layout/element.h"

#include <optional>
#include <vector>

namespace quillory::pdf {

// Where a positioned child of a stack stands; a child with both top and
// bottom is as high as the stack leaves between them.
struct Position {
    std::optional<qreal> left;
    std::optional<qreal> top;
    std::optional<qreal> bottom;
};

// Children painted one over the other, in order, from the top-left corner,
// clipped to the stack. The unpositioned children are laid out within loose
// limits and give the stack its size; positioned ones follow that size.
class Stack final : public Element {
public:
    Stack& add(ElementPtr child);
    Stack& addPositioned(Position position, ElementPtr child);

    void paint(QPainter& painter, QPointF origin) const override;

protected:
    QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) override;

private:
    struct Child {
        ElementPtr element;
        std::optional<Position> position;
        QPointF offset;
    };
    std::vector<Child> children_;
};

} // namespace quillory::pdf
