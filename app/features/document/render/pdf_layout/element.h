#pragma once

#include "features/document/render/pdf_layout/constraints.h"

#include <QPointF>
#include <QSizeF>

#include <memory>

class QPainter;

namespace quillory::pdf {

struct TextTheme;
class FontCache;
class TextLayoutCache;

// What every layout pass needs besides the limits: the document's default
// faces, the fonts made so far (none: every text makes its own), how many
// pixels of a picture one point of the page shows at the resolution the
// page is drawn at, and the texts laid out so far (none: every text is
// shaped on its own).
struct LayoutContext {
    const TextTheme* theme = nullptr;
    FontCache* fonts = nullptr;
    qreal pixelsPerPoint = 1;
    TextLayoutCache* texts = nullptr;
};

// A node of a page's layout tree. A page is laid out once, top-down: each
// element receives limits, lays its children out and reports its size; then
// the tree is painted from the stored sizes and offsets.
class Element {
public:
    Element() = default;
    virtual ~Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Lays the element out and returns its size. The size meets the minimums;
    // it exceeds a maximum only when the content cannot be made to fit, so
    // that the overflow can be detected further up.
    QSizeF layout(const Constraints& constraints, const LayoutContext& context)
    {
        size_ = performLayout(constraints, context);
        return size_;
    }

    // The size of the last layout.
    QSizeF size() const { return size_; }

    // Paints the element with its top-left corner at `origin`.
    virtual void paint(QPainter& painter, QPointF origin) const = 0;

protected:
    virtual QSizeF performLayout(const Constraints& constraints, const LayoutContext& context) = 0;

private:
    QSizeF size_;
};

using ElementPtr = std::unique_ptr<Element>;

} // namespace quillory::pdf
