#pragma once

#include "features/document/render/pdf_layout/custom_layout.h"

namespace quillory {

// A content area of a page: lays its child out at the width it is given and
// at its natural height, and refuses the document with PdfLayoutException
// when the child is more than 0.1 pt taller (or wider) than the area.
// Otherwise it takes the child's size brought within its limits and places
// the child at its top-left corner.
class FitContent final : public pdf::CustomLayout {
public:
    // `pageNumber` counts from 1.
    FitContent(pdf::ElementPtr child, int pageNumber) : CustomLayout(std::move(child)), pageNumber_(pageNumber) {}

    // The overhang a content area accepts, in points.
    static constexpr qreal kTolerance = 0.1;

protected:
    QSizeF performLayout(const pdf::Constraints& incoming, const pdf::LayoutContext& context) override;

private:
    int pageNumber_;
};

} // namespace quillory
