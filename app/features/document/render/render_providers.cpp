#include "features/document/render/render_providers.h"

#include "features/document/render/pdf_renderer.h"
#include "features/document/render/pdf_sources.h"

#include <QCoreApplication>
#include <QDir>

namespace quillory {

const Provider<QString> assetRootProvider([](Ref&) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
});

const AsyncProvider<std::shared_ptr<const PdfFontSet>> pdfFontsProvider(
    [](Ref ref) -> Task<std::shared_ptr<const PdfFontSet>> {
        const QString root = ref.read(assetRootProvider);
        co_return std::make_shared<const PdfFontSet>(PdfFontSet::load(root));
    });

const Provider<RenderFunction> pdfRenderProvider([](Ref& ref) -> RenderFunction {
    ProviderContainer* container = &ref.container();
    return [container](DocumentPtr document) -> Task<QByteArray> {
        // Read once per call, not watched: the fonts never change.
        const std::shared_ptr<const PdfFontSet> fonts = co_await container->future(pdfFontsProvider);
        // A named renderer: temporaries inside a co_await are not safe with GCC 12.
        const PdfRenderer renderer(*fonts);
        QByteArray pdf = co_await renderer.renderInBackground(document);
        // Its pages can now be drawn without reading the file back.
        PdfSources::remember(pdf, PdfSource{std::move(document), fonts});
        co_return pdf;
    };
});

const AsyncProviderFamily<QByteArray, DocumentPtr> documentPdfBytesProvider(
    [](Ref ref, DocumentPtr document) -> Task<QByteArray> {
        const RenderFunction render = ref.watch(pdfRenderProvider);
        co_return co_await render(std::move(document));
    });

} // namespace quillory
