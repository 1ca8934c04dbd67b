#pragma once

#include "core/state/providers.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace quillory {

class PdfViewport;

// The controller of a PDF viewer. The live preview's one controller is
// shared by the preview, which attaches its page view, and the viewer
// notifier, which sets the zoom and jumps to pages; other viewers (a cited
// source) own one of their own. Pages count from 1. Without an attached view
// the commands do nothing.
class PdfViewerController : public QObject {
    Q_OBJECT
public:
    PdfViewerController() = default;
    ~PdfViewerController() override;

    // The view to drive; a destroyed view detaches itself.
    void attach(PdfViewport* view);
    void detach();
    PdfViewport* view() const { return guard_ ? view_ : nullptr; }

    // A zoom factor on the view.
    virtual void setZoomLevel(double zoom);
    // Shows the page from its top at the view's current zoom.
    virtual void jumpToPage(int page);
    // The page after and before the one shown, within the document.
    void nextPage();
    void previousPage();
    // Highlights the text's matches in the view and shows the first.
    void searchText(const QString& text);
    // The page the view shows; 0 without a view or a loaded document.
    int currentPage() const;
    // The loaded document's pages; 0 without a view or a loaded document.
    int pageCount() const;

signals:
    // What the attached view reports.
    void documentLoaded(int pageCount);
    void documentFailed(const QString& message);
    void pageChanged(int page);
    void zoomChanged(double zoom);

private:
    // The view, and a guard that clears when it is destroyed (this header
    // does not know the view's class, which a QPointer of it would need).
    PdfViewport* view_ = nullptr;
    QPointer<QObject> guard_;
    QList<QMetaObject::Connection> connections_;
};

extern const Provider<std::shared_ptr<PdfViewerController>> pdfViewerControllerProvider;

} // namespace quillory
