/*
 * Binds the export service to the app's providers and hands it out as one callable. Each source is
 * a lambda that reads its provider when the service calls it, not when this provider is built, so
 * an export works on the state of that moment. The dialog is the exception: it is made once and
 * shared by the exports of the same service. The returned callable owns the service through a
 * shared_ptr, so the service lives as long as a copy of the callable does.
 */
#include "features/agent/tools/tool_export.h"

#include "features/document/render/render_providers.h"
#include "features/workspace/review/document_review_providers.h"
#include "features/document/export/pdf_export.h"
#include "features/workspace/workspace_notifier.h"

namespace quillory {

namespace {

Task<QByteArray> renderedPdf(ProviderContainer* container, DocumentPtr document)
{
    auto pdf = container->future(documentPdfBytesProvider(document));
    co_return co_await std::move(pdf);
}

} // namespace

const Provider<ToolExport> toolExportProvider([](Ref& ref) -> ToolExport {
    // The container outlives every provider value it holds.
    ProviderContainer* container = &ref.container();
    ExportSources sources;
    sources.renderPdf = [container](DocumentPtr document) { return renderedPdf(container, std::move(document)); };
    sources.reviewer = [container] { return container->read(documentReviewerProvider); };
    sources.confirmed = [container] { return container->read(confirmedTermsProvider); };
    sources.currentDocument = [container](const QString& id) {
        return container->read(workspaceProvider)->documents().value(id);
    };
    sources.dialog = std::make_shared<SystemSaveFileDialog>();
    auto service = std::make_shared<ExportService>(std::move(sources));
    return [service](DocumentPtr document) { return service->exportDocument(std::move(document)); };
});

} // namespace quillory
