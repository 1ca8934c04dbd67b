/*
 * Relays commands to the attached page view and passes that view's signals on as the controller's
 * own. The commands and queries fetch the view through view(), which gives null once the view has
 * been destroyed, so they check it on each call and otherwise do nothing or return 0.
 */
#include "features/workspace/viewer/pdf_viewer_controller.h"

#include "features/workspace/viewer/pdf_viewport.h"

namespace quillory {

PdfViewerController::~PdfViewerController()
{
    detach();
}

void PdfViewerController::attach(PdfViewport* view)
{
    // The earlier view's connections go first; otherwise a replaced view would keep reporting
    // through this controller.
    detach();
    view_ = view;
    guard_ = view;
    if (!view)
        return;
    connections_ = {
        connect(view, &PdfViewport::documentLoaded, this, &PdfViewerController::documentLoaded),
        connect(view, &PdfViewport::documentFailed, this, &PdfViewerController::documentFailed),
        connect(view, &PdfViewport::pageChanged, this, &PdfViewerController::pageChanged),
        connect(view, &PdfViewport::zoomChanged, this, &PdfViewerController::zoomChanged),
    };
}

void PdfViewerController::detach()
{
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    view_ = nullptr;
    guard_.clear();
}

void PdfViewerController::setZoomLevel(double zoom)
{
    if (PdfViewport* v = view())
        v->setZoomFactor(zoom);
}

void PdfViewerController::jumpToPage(int page)
{
    if (PdfViewport* v = view())
        v->jumpToPage(page);
}

void PdfViewerController::nextPage()
{
    // On page 10 of 10, min(11, 10) stays at 10. Without the count check an unloaded view would be
    // sent to page min(1, 0) = 0.
    if (PdfViewport* v = view(); v && v->pageCount() > 0)
        jumpToPage(std::min(v->currentPage() + 1, v->pageCount()));
}

void PdfViewerController::previousPage()
{
    // On page 1, max(0, 1) stays at 1.
    if (PdfViewport* v = view(); v && v->pageCount() > 0)
        jumpToPage(std::max(v->currentPage() - 1, 1));
}

void PdfViewerController::searchText(const QString& text)
{
    if (PdfViewport* v = view())
        v->searchText(text);
}

int PdfViewerController::currentPage() const
{
    const PdfViewport* v = view();
    return v ? v->currentPage() : 0;
}

int PdfViewerController::pageCount() const
{
    const PdfViewport* v = view();
    return v ? v->pageCount() : 0;
}

const Provider<std::shared_ptr<PdfViewerController>> pdfViewerControllerProvider(
    [](Ref&) { return std::make_shared<PdfViewerController>(); });

} // namespace quillory
