#pragma once

#include "core/state/providers.h"

#include <QObject>
#include <QPdfView>
#include <QPointer>

#include <memory>



namespace quillory {

// The one controller of the live preview's PDF viewer, shared by the
// preview, which attaches its QPdfView, and the viewer notifier, which sets
// the zoom and jumps to pages. Pages are 1-based here; the view's navigator
// counts from 0. Without an attached view the commands do nothing.
class PdfViewerController : public QObject {
    Q_OBJECT
public:
    PdfViewerController() = default;
    ~PdfViewerController() override;

    // The view to drive; a destroyed view detaches itself.
    void attach(QPdfView* view);
    void detach();
    QPdfView* view() const { return view_; }

    // A custom zoom factor on the view.
    virtual void setZoomLevel(double zoom);
    // Jumps to the 1-based page at the view's current zoom.
    virtual void jumpToPage(int page);
    // The 1-based page the view shows; 0 without a view.
    int currentPage() const;

signals:
    // What the attached view reports: a 1-based page, a zoom factor.
    void pageChanged(int page);
    void zoomChanged(double zoom);

private:
    QPointer<QPdfView> view_;
    QMetaObject::Connection pageConnection_;
    QMetaObject::Connection zoomConnection_;
};

extern const Provider<std::shared_ptr<PdfViewerController>> pdfViewerControllerProvider;

} // namespace quillory
