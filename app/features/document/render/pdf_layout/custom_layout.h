#pragma once

#include "features/document/render/pdf_layout/element.h"

namespace quillory::pdf {

// A single-child element whose layout rule is written by a subclass: it is
// given the incoming limits, lays its child out with limits of its own
// choosing, reads the child's size and places the child.
class CustomLayout : public Element {
public:
    explicit CustomLayout(ElementPtr child) : child_(std::move(child)) {}

    void paint(QPainter& painter, QPointF origin) const override { child_->paint(painter, origin + childOffset_); }

protected:
    // Returns the element's own size; calls layoutChild and placeChild.
    QSizeF performLayout(const Constraints& incoming, const LayoutContext& context) override = 0;

    QSizeF layoutChild(const Constraints& constraints, const LayoutContext& context)
    {
        return child_->layout(constraints, context);
    }
    void placeChild(QPointF offset) { childOffset_ = offset; }

private:
    ElementPtr child_;
    QPointF childOffset_;
};

} // namespace quillory::pdf
