/*
 * Links one PDF view at a time to the rest of the program. Attaching forwards the view's page and
 * zoom changes as this object's own signals, and commands go the other way to the view and its
 * navigator.
 */
#include "features/workspace/pdf_viewer_controller.h"

#include <QPdfPageNavigator>
#include <QPdfView>

namespace quillory {

PdfViewerController::~PdfViewerController()
{
    detach();
}

void PdfViewerController::attach(QPdfView* view)
{
    // Dropping the old connections first keeps a replaced view from still reporting, and a view
    // attached twice from reporting each change twice.
    detach();
    view_ = view;
    if (!view)
        return;
    pageConnection_ = connect(view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
                              [this](int page) { emit pageChanged(page + 1); });
    zoomConnection_ = connect(view, &QPdfView::zoomFactorChanged, this, [this](qreal zoom) { emit zoomChanged(zoom); });
}

void PdfViewerController::detach()
{
    disconnect(pageConnection_);
    disconnect(zoomConnection_);
    view_.clear();
}

void PdfViewerController::setZoomLevel(double zoom)
{
    if (!view_)
        return;
    // The view applies its zoom factor only in Custom mode; in the fitting modes the size follows
    // the viewport.
    view_->setZoomMode(QPdfView::ZoomMode::Custom);
    view_->setZoomFactor(zoom);
}

void PdfViewerController::jumpToPage(int page)
{
    if (!view_)
        return;
    QPdfPageNavigator* navigator = view_->pageNavigator();
    navigator->jump(page - 1, QPointF(), navigator->currentZoom());
}

int PdfViewerController::currentPage() const
{
    return view_ ? view_->pageNavigator()->currentPage() + 1 : 0;
}

const Provider<std::shared_ptr<PdfViewerController>> pdfViewerControllerProvider(
    [](Ref&) { return std::make_shared<PdfViewerController>(); });

} // namespace quillory
