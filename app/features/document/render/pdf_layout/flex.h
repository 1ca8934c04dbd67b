#pragma once

#include "features/document/render/pdf_layout/element.h"

#include <vector>

namespace quillory::pdf {

enum class Axis { horizontal, vertical };

// Where children stand across the main axis; `stretch` makes them as wide
// (a column) or as high (a row) as the flex itself may be.
enum class CrossAlign { start, center, stretch };

// How long the flex is along its main axis: as long as allowed, or as long
// as its children.
enum class MainSize { max, min };

// A row or a column: children one after the other along the main axis.
// Flexible children share what the fixed children leave, in proportion to
// their flex factors, and are laid out at exactly their share.
class Flex final : public Element {
public:
    explicit Flex(Axis axis, CrossAlign cross = CrossAlign::start, MainSize main = MainSize::max);

    Flex& add(ElementPtr child);
    Flex& addFlexible(ElementPtr child, int flex = 1);
    // A fixed empty space along the main axis.
    Flex& addGap(qreal length);

    bool isEmpty() const { return children_.empty(); }

    void paint(QPainter& painter, QPointF origin) const override;

protected:
    QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) override;

private:
    struct Child {
        ElementPtr element;
        int flex = 0;
        QPointF offset;
    };
    Axis axis_;
    CrossAlign cross_;
    MainSize main_;
    std::vector<Child> children_;
};

std::unique_ptr<Flex> makeColumn(CrossAlign cross = CrossAlign::start, MainSize main = MainSize::max);
std::unique_ptr<Flex> makeRow(CrossAlign cross = CrossAlign::start, MainSize main = MainSize::max);

} // namespace quillory::pdf
