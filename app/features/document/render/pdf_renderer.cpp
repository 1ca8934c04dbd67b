#include "features/document/render/pdf_renderer.h"

#include "core/state/app_exception.h"
#include "features/document/render/page_builder.h"
#include "features/document/render/pdf_layout/layout_document.h"

namespace quillory {

namespace {

pdf::PdfFont face(const QByteArray& bytes, const char* name)
{
    try {
        return pdf::PdfFont::fromTrueType(bytes);
    } catch (const pdf::FontLoadError& e) {
        throw AssetReadError(QStringLiteral("Il carattere %1 non è utilizzabile: %2")
                                 .arg(QLatin1String(name), QString::fromUtf8(e.what())));
    }
}

} // namespace

QByteArray PdfRenderer::render(const QuillDocument& document) const
{
    const pdfpage::Fonts fonts{face(fonts_.regular, "Inter-Regular.ttf"), face(fonts_.medium, "Inter-Medium.ttf"),
                               face(fonts_.semiBold, "Inter-SemiBold.ttf"), face(fonts_.bold, "Inter-Bold.ttf")};
    if (document.pages().empty())
        throw AppException(QStringLiteral("Il documento non ha pagine: aggiungine almeno una prima di creare il PDF."));

    pdf::LayoutDocument pdf({document.metadata().title(), document.metadata().author()},
                            pdf::TextTheme{fonts.regular, fonts.bold});
    const pdfpage::Style style(document.theme().accent(), fonts);
    for (std::size_t i = 0; i < document.pages().size(); ++i) {
        pdf.addPage(pdf::PageFormat::a4(),
                    [&document, i, &style] { return pdfpage::PageBuilder(document, i, style).build(); });
    }
    return pdf.save();
}

Task<QByteArray> PdfRenderer::renderInBackground(DocumentPtr document) const
{
    if (!document)
        throw StateError(QStringLiteral("renderInBackground needs a document"));
    // The document is immutable and only read; the font bytes are copied
    // (shared, never written). Nothing of the caller's is touched meanwhile.
    return inBackground([fonts = fonts_, document = std::move(document)] {
        return PdfRenderer(fonts).render(*document);
    });
}

} // namespace quillory
