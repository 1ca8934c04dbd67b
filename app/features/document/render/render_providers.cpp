#include "features/document/render/render_providers.h"

#include "features/document/render/pdf_renderer.h"
#include "features/document/render/pdf_sources.h"

#include <QCoreApplication>
#include <QDir>

#include <qcoro/qcorofuture.h>

namespace quillory {

const Provider<QString> assetRootProvider([](Ref&) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
});

std::optional<QFuture<std::shared_ptr<const PdfFontSet>>> PdfPreloadSlot::fontsFor(const QString& assetRoot) const
{
    if (!preload_ || preload_->assetRoot != assetRoot || !preload_->fonts.isValid())
        return std::nullopt;
    return preload_->fonts;
}

std::optional<QFuture<QByteArray>> PdfPreloadSlot::takePdf(const DocumentPtr& document, const QString& assetRoot)
{
    if (!preload_ || !preload_->document || !document || preload_->document->id() != document->id())
        return std::nullopt;
    const bool same = preload_->document == document && preload_->assetRoot == assetRoot;
    std::optional<QFuture<QByteArray>> pdf;
    if (same)
        pdf = preload_->pdf;
    preload_->document.reset();
    preload_->pdf = {};
    return pdf;
}

const Provider<std::shared_ptr<PdfPreloadSlot>> pdfPreloadProvider(
    [](Ref&) { return std::make_shared<PdfPreloadSlot>(); });

const AsyncProvider<std::shared_ptr<const PdfFontSet>> pdfFontsProvider(
    [](Ref ref) -> Task<std::shared_ptr<const PdfFontSet>> {
        const QString root = ref.read(assetRootProvider);
        if (std::optional<QFuture<std::shared_ptr<const PdfFontSet>>> early = ref.read(pdfPreloadProvider)->fontsFor(root)) {
            std::shared_ptr<const PdfFontSet> fonts = co_await std::move(*early);
            if (fonts)
                co_return fonts;
        }
        // Four files of a few hundred kB: read off the interface thread, as
        // the first render of a session waits on them anyway.
        // Both arguments named: GCC 12 destroys temporaries of a co_await
        // expression twice (a capturing lambda there freed the root twice).
        auto load = [root] { return std::make_shared<const PdfFontSet>(PdfFontSet::load(root)); };
        const CancelToken token = ref.token();
        Task<std::shared_ptr<const PdfFontSet>> loading = inBackground(std::move(load), token);
        co_return co_await std::move(loading);
    });

const Provider<RenderFunction> pdfRenderProvider([](Ref& ref) -> RenderFunction {
    ProviderContainer* container = &ref.container();
    return [container](DocumentPtr document) -> Task<QByteArray> {
        // Read once per call, not watched: the fonts never change.
        const std::shared_ptr<const PdfFontSet> fonts = co_await container->future(pdfFontsProvider);
        QByteArray pdf;
        if (std::optional<QFuture<QByteArray>> early = container->read(pdfPreloadProvider)->takePdf(document, container->read(assetRootProvider)))
            pdf = co_await std::move(*early);
        if (pdf.isEmpty()) {
            // A named renderer: temporaries inside a co_await are not safe with GCC 12.
            const PdfRenderer renderer(*fonts);
            pdf = co_await renderer.renderInBackground(document);
        }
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
