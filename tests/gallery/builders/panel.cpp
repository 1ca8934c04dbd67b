// The side panel and its tabs: the strip, the live preview with its
// controls, the review strip, the log and the library, each in its states.

#include "gallery.h"

#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/document/model/doc_block.h"
#include "features/document/model/new_id.h"
#include "features/document/service/doc_operation.h"
#include "features/workspace/rendered_pdf.h"
#include "features/workspace/viewer_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "ui/document/pdf_page_view.h"
#include "ui/common/empty_state.h"
#include "ui/document/pdf_preview.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace quillory::gallery {
namespace {

// Runs the event loop (and the container's fake clock) until the condition
// holds, for the parts that show the results of real background work.
template<typename Condition>
void waitFor(GalleryContext& context, Condition condition, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition() && !deadline.hasExpired()) {
        context.scheduler().advance(1000);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

// A paragraph too long for any page: its document cannot be rendered.
void overflowActiveDocument(ProviderContainer& c)
{
    QString text;
    for (int i = 0; i < 2500; ++i)
        text += QStringLiteral("Il presente atto disciplina i rapporti tra le parti. ");
    c.notifier(workspaceProvider)->apply({InsertBlock{.pageIndex = 0, .block = std::make_shared<ParagraphBlock>(newId(), text)}});
}

bool previewSettled(PdfPreview* preview)
{
    return preview->pageView() && preview->pageView()->isSettled();
}

// The live preview of the active document. "state": "ready" (default), at
// "page" and "zoom"; "loading" (no PDF yet: the thread without a document);
// "failed" (the first render fails); "outdated" (a later render fails).
const Registrar pdfPreview("PdfPreview", [](const Json& spec, GalleryContext& context) -> QWidget* {
    ProviderContainer& c = context.container();
    const QString state = str(spec, "state", QStringLiteral("ready"));
    if (state == u"loading")
        c.notifier(workspaceProvider)->selectThread(context.workspace().threads.at(1));
    if (state == u"failed")
        overflowActiveDocument(c);
    auto* preview = new PdfPreview(c);
    context.afterShow([&context, &c, preview, state, spec] {
        if (state == u"ready" || state == u"outdated") {
            waitFor(context, [preview] { return previewSettled(preview); });
            c.notifier(viewerProvider)->setZoom(spec.value("zoom", 1.0));
            if (spec.contains("page"))
                c.notifier(viewerProvider)->goTo(integer(spec, "page", 1));
            waitFor(context, [preview] { return previewSettled(preview); });
        }
        if (state == u"outdated") {
            overflowActiveDocument(c);
            waitFor(context, [&c] {
                return RenderedPdfView::status(c.read(renderedPdfProvider)) == PreviewStatus::outdated;
            });
        }
        if (state == u"failed")
            waitFor(context, [preview] { return preview->failure()->isVisible(); });
    });
    return preview;
});

} // namespace
} // namespace quillory::gallery
