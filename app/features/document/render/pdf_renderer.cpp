/*
 * Parses the font bytes, makes a style from the theme's accent and builds a layout document whose
 * pages are closures, then either saves it as PDF bytes or paints one page into an image. Both
 * ways go through laidOutPages, so file and picture come from the same page builders. The style is
 * a local of each call and must live until save() or paintPage() is done, since the closures refer
 * to it.
 */
#include "features/document/render/pdf_renderer.h"

#include "core/state/app_exception.h"
#include "features/document/render/page_builder.h"
#include "features/document/render/pdf_layout/layout_document.h"

#include <QImage>

namespace quillory {

namespace {

// Turns a load failure into an AssetReadError; `name` serves only the message, to tell which of
// the four faces is unusable.
pdf::PdfFont face(const QByteArray& bytes, const char* name)
{
    try {
        return pdf::PdfFont::fromTrueType(bytes);
    } catch (const pdf::FontLoadError& e) {
        throw AssetReadError(QStringLiteral("Il carattere %1 non è utilizzabile: %2")
                                 .arg(QLatin1String(name), QString::fromUtf8(e.what())));
    }
}

// The document's pages, each built on demand, with the renderer's faces and
// theme; `document` and `style` must outlive the result.
pdf::LayoutDocument laidOutPages(const QuillDocument& document, const pdfpage::Fonts& fonts, const pdfpage::Style& style)
{
    pdf::LayoutDocument pdf({document.metadata().title(), document.metadata().author()},
                            pdf::TextTheme{fonts.regular, fonts.bold});
    for (std::size_t i = 0; i < document.pages().size(); ++i) {
        // `i` is copied because the loop variable is gone by the time a page is built; `document`
        // and `style` are held by reference.
        pdf.addPage(pdf::PageFormat::a4(),
                    [&document, i, &style] { return pdfpage::PageBuilder(document, i, style).build(); });
    }
    return pdf;
}

} // namespace

pdfpage::Fonts PdfRenderer::faces() const
{
    return pdfpage::Fonts{face(fonts_.regular, "Inter-Regular.ttf"), face(fonts_.medium, "Inter-Medium.ttf"),
                          face(fonts_.semiBold, "Inter-SemiBold.ttf"), face(fonts_.bold, "Inter-Bold.ttf")};
}

QByteArray PdfRenderer::render(const QuillDocument& document) const
{
    // The faces are parsed before the page check, so an unusable font is the error reported even
    // for a document without pages.
    const pdfpage::Fonts fonts = faces();
    if (document.pages().empty())
        throw AppException(QStringLiteral("Il documento non ha pagine: aggiungine almeno una prima di creare il PDF."));
    const pdfpage::Style style(document.theme().accent(), fonts);
    return laidOutPages(document, fonts, style).save();
}

QImage PdfRenderer::paintPage(const QuillDocument& document, std::size_t pageIndex, QSize pixels) const
{
    const pdfpage::Fonts fonts = faces();
    const pdfpage::Style style(document.theme().accent(), fonts);
    return laidOutPages(document, fonts, style).paintPage(pageIndex, pixels);
}

void PdfRenderer::paintPage(const QuillDocument& document, std::size_t pageIndex, QImage& image) const
{
    const pdfpage::Fonts fonts = faces();
    const pdfpage::Style style(document.theme().accent(), fonts);
    laidOutPages(document, fonts, style).paintPage(pageIndex, image);
}

QSize PdfRenderer::pagePixels(qreal dpi)
{
    const QSizeF points = pdf::PageFormat::a4().orientedSize();
    // A point is 1/72 of an inch, so at 144 dpi each side is doubled before it is rounded.
    return QSize(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
}

Task<QByteArray> PdfRenderer::renderInBackground(DocumentPtr document) const
{
    // This function is not itself a coroutine, so a null document throws at the call and not when
    // the task is awaited.
    if (!document)
        throw StateError(QStringLiteral("renderInBackground needs a document"));
    // The document is immutable and only read; the font bytes are copied
    // (shared, never written). Nothing of the caller's is touched meanwhile.
    return inBackground([fonts = fonts_, document = std::move(document)] {
        return PdfRenderer(fonts).render(*document);
    });
}

} // namespace quillory
