/*
 * Measures the child with no height limit, because a child held to the area's height could hide
 * its overflow, then throws with the page number or places it.
 */
#include "features/document/render/fit_content.h"

#include "features/document/render/pdf_layout_exception.h"

namespace quillory {

QSizeF FitContent::performLayout(const pdf::Constraints& incoming, const pdf::LayoutContext& context)
{
    const QSizeF natural =
        layoutChild(pdf::Constraints{incoming.minWidth, incoming.maxWidth, 0, pdf::kUnbounded}, context);
    if (natural.height() > incoming.maxHeight + kTolerance || natural.width() > incoming.maxWidth + kTolerance)
        throw PdfLayoutException(pageNumber_);
    placeChild(QPointF(0, 0));
    return incoming.constrain(natural);
}

} // namespace quillory
