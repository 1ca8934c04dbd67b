#pragma once

#include "core/async/async.h"
#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_font_set.h"
#include "features/document/render/pdf_layout_exception.h"

#include <QByteArray>
#include <QSize>

class QImage;

namespace quillory::pdfpage {
struct Fonts;
}

namespace quillory {

// Width over height of an A4 page (210 ÷ 297), for page thumbnails and
// placeholders drawn at the page's proportions.
inline constexpr double kA4AspectRatio = 0.7070707070707071;

// Turns a document into the bytes of a PDF file: one A4 page per document
// page, in order, each laid out by its page layout with the theme's accent
// and the four faces of the font set. A pure function of the document and
// the fonts: no state, no input or output.
//
//   const PdfFontSet fonts = PdfFontSet::load(dataDir);        // once per process
//   const PdfRenderer renderer(fonts);
//   QByteArray pdf = co_await renderer.renderInBackground(document);
class PdfRenderer {
public:
    explicit PdfRenderer(PdfFontSet fonts) : fonts_(std::move(fonts)) {}

    const PdfFontSet& fonts() const { return fonts_; }

    // Renders on the calling thread. Throws PdfLayoutException naming the
    // first page whose content does not fit, PdfImageException for an image
    // that cannot be decoded, AssetReadError when a face of the font set is
    // not a usable font, AppException for a document without pages. No bytes
    // come out of a failed render.
    QByteArray render(const QuillDocument& document) const;

    // Renders in a worker thread of its own, over the (immutable, shared)
    // document and a copy of the font set, and resumes on the event-loop
    // thread with the bytes or with the exception the render threw, its type
    // and fields kept.
    Task<QByteArray> renderInBackground(DocumentPtr document) const;

    // The page at `pageIndex` (from 0) of what render() makes, drawn on the
    // calling thread straight from its layout over white, the A4 page box
    // stretched over `pixels`: the picture of that page of the PDF
    // rasterised at that size, at a fraction of the cost of writing and
    // reading the file. Throws std::out_of_range for a page the document
    // does not have, and what render() throws for that page.
    QImage paintPage(const QuillDocument& document, std::size_t pageIndex, QSize pixels) const;
    // The same over the whole of `image` (at its size), for memory the caller reuses.
    void paintPage(const QuillDocument& document, std::size_t pageIndex, QImage& image) const;

    // The pixels of a page at `dpi`, each side of the page box rounded as a
    // rasteriser of the file rounds it (794 × 1123 at 96 dpi).
    static QSize pagePixels(qreal dpi);

private:
    pdfpage::Fonts faces() const;

    PdfFontSet fonts_;
};

} // namespace quillory
