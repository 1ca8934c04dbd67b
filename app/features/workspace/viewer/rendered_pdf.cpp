#include "features/workspace/viewer/rendered_pdf.h"

#include "features/document/render/render_providers.h"
#include "features/workspace/active_document_provider.h"

namespace quillory {

namespace {
int renderCounter = 0;
} // namespace

int nextRenderVersion() { return renderCounter++; }

Task<RenderedPdfPtr> RenderedPdfNotifier::build(Ref ref)
{
    const DocumentPtr document = ref.watch(activeDocumentProvider);
    if (!document)
        co_return RenderedPdfPtr();

    // Compare with the last shown render, not the last active document: an
    // edit during the first render of a newly opened document renders at once.
    // A rebuild for the very same document value comes from a retry of its
    // render, not from an edit: waiting again would leave the render unheld
    // during the wait, so it would be dropped and started afresh forever.
    const bool sameValue = document == m_lastDocument;
    m_lastDocument = document;
    const RenderedPdfPtr* shown = state().valueOrNull();
    if (!sameValue && shown && *shown && (*shown)->documentId == document->id()) {
        // Throws Cancelled when the active document changed again meanwhile
        // or the provider went away: that build's result is never shown.
        co_await ref.delay(kQuietTimeMs);
    }

    const QByteArray bytes = co_await ref.watchFuture(documentPdfBytesProvider(document));
    auto rendered = std::make_shared<RenderedPdf>();
    rendered->documentId = document->id();
    rendered->bytes = bytes;
    rendered->version = nextRenderVersion();
    co_return rendered;
}

const AsyncNotifierProvider<RenderedPdfNotifier> renderedPdfProvider;

PreviewStatus RenderedPdfView::status(const AsyncValue<RenderedPdfPtr>& value)
{
    if (value.isLoading())
        return PreviewStatus::rendering;
    if (value.hasError())
        return PreviewStatus::outdated;
    return PreviewStatus::upToDate;
}

RenderedPdfPtr RenderedPdfView::pagesOf(const AsyncValue<RenderedPdfPtr>& value, const QString& documentId)
{
    const RenderedPdfPtr* held = value.valueOrNull();
    if (held && *held && (*held)->documentId == documentId)
        return *held;
    return nullptr;
}

} // namespace quillory
