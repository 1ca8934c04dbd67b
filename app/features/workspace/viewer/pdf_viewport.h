#pragma once

#include <QAbstractScrollArea>
#include <QString>

namespace quillory {

// What a PDF viewer offers its controller: the loaded document's pages, the
// page it shows (from 1), the zoom, page jumps and a text search whose
// matches it highlights; and what it reports back. The page view of the
// interface implements it; the controller knows only this much.
class PdfViewport : public QAbstractScrollArea {
    Q_OBJECT
public:
    using QAbstractScrollArea::QAbstractScrollArea;

    // 0 until a document has loaded.
    virtual int pageCount() const = 0;
    // The page shown, from 1; 0 until a document has loaded.
    virtual int currentPage() const = 0;
    virtual double zoomFactor() const = 0;
    virtual void setZoomFactor(double zoom) = 0;
    // Shows the page (from 1) at the top; pages outside the document are clamped.
    virtual void jumpToPage(int page) = 0;
    // Highlights every match (any letter case) and shows the first one; an
    // empty text clears the highlights.
    virtual void searchText(const QString& text) = 0;

signals:
    void documentLoaded(int pageCount);
    void documentFailed(const QString& message);
    // A new page from 1, a new zoom factor.
    void pageChanged(int page);
    void zoomChanged(double zoom);
};

} // namespace quillory
