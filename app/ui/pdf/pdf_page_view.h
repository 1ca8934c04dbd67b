#pragma once

// A PDF's pages stacked top to bottom at the zoom, on a backdrop. Zoom 1.0
// fits the widest page to the view's width (less the margins); the zoom
// scales from there. Only the pages on screen are rendered, off the
// interface thread, into the shared page cache (PdfPageRenderer); a page
// whose image is not ready yet shows a blank sheet, or the image it had
// before (another size, or the previous PDF of the same document) until the
// new one arrives. A page that shows less than a quarter of itself is
// rendered as the band of rows on show and a margin, until more of it shows. A new
// PDF comes with its pages on show already rendered, so it replaces the
// one before in a single paint. Search matches are painted over the pages.
//
//   auto* view = new PdfPageView();
//   view->setBackdrop(ColorRole::canvas);
//   controller->attach(view);
//   view->open(rendered->bytes, state->page(), state->zoom());

#include "features/workspace/viewer/pdf_viewport.h"
#include "ui/common/color_role.h"
#include "ui/pdf/pdf_page_renderer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRect>
#include <QSizeF>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

class PdfPageView : public PdfViewport {
    Q_OBJECT
public:
    static constexpr int pageSpacing = 16;
    static constexpr int margin = 16;
    static constexpr double minZoom = 0.5;
    static constexpr double maxZoom = 3.0;
    // Page images never exceed this many pixels; larger zooms draw them scaled up.
    static constexpr qint64 maxImagePixels = 12ll * 1024 * 1024;

    explicit PdfPageView(QWidget* parent = nullptr);
    ~PdfPageView() override;

    // Shows these PDF bytes from the top of the page (from 1) at the zoom; the
    // load is reported with documentLoaded or documentFailed. With
    // `continuation` the images of the PDF shown before stand in for its
    // pages until their own are ready (a new render of the same document).
    void open(const QByteArray& bytes, int page = 1, double zoom = 1.0, bool continuation = false);
    // Shows nothing and lets go of the PDF.
    void close();
    void setBackdrop(Tint backdrop);

    int pageCount() const override { return int(points_.size()); }
    int currentPage() const override { return pageCount() ? currentPage_ : 0; }
    double zoomFactor() const override { return zoom_; }
    void setZoomFactor(double zoom) override;
    void jumpToPage(int page) override;
    void searchText(const QString& text) override;

    // Where a page (from 1) lies in the view's coordinates, scrolled.
    QRect pageRect(int page) const;
    // The pages (from 1) that show, top to bottom.
    QList<int> visiblePages() const;
    // Every page on show has its own image at its own size.
    bool isSettled() const;
    // The matches of the last search, per page from 0.
    const QList<PdfTextHit>& searchHits() const { return hits_; }
    bool isLoading() const { return pendingKey_.has_value(); }

signals:
    // The pages on show have their images (after a load, a scroll, a zoom).
    void settled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Anchor {
        int page = 0;        // from 0
        QPointF inPage;      // in points, within the page
        QPointF outside;     // pixels beyond the page's edge (a gap between pages)
        QPointF inViewport;  // where it sits on screen
    };

    void loaded(PdfKey key, const PdfOpenResult& result, int page, double zoom, bool continuation);
    void dropStandIn();
    void layoutPages();
    void updateScrollRanges();
    std::optional<Anchor> anchorAt(QPointF inViewport) const;
    void restore(const Anchor& anchor);
    void scrollToPageTop(int index);
    void applyZoom(double zoom, QPointF around, bool report);
    int pageAtViewport() const;
    void followScroll();
    void requestVisible();
    QSize pixelsFor(int index) const;
    // What of page `index` shows (in its image's rows) and what to render for it.
    PdfPagePart partOnShow(int index, int* from, int* to) const;
    PdfFirstParts firstParts(int page, double zoom) const;
    QPoint scrollOffset() const;
    // Indexes (from 0) of the pages that cross the content rows [top, bottom).
    std::pair<int, int> pagesBetween(int top, int bottom) const;

    PdfPageRenderer& renderer_;
    Tint backdrop_ = ColorRole::canvas;

    std::optional<PdfKey> key_;
    std::optional<PdfKey> pendingKey_;
    std::optional<PdfKey> standInKey_;
    int standInPages_ = 0;
    QList<QSizeF> points_;
    double zoom_ = 1.0;
    int currentPage_ = 1;
    bool jumping_ = false;
    bool wasSettled_ = false;

    // Content coordinates of each page, laid out for the current width and zoom.
    std::vector<QRect> rects_;
    QSize contentSize_;
    double scale_ = 1.0; // pixels per point

    // Renders asked for, by page index, with the part asked.
    std::map<int, std::pair<PdfPagePart, std::unique_ptr<PdfRenderTicket>>> inFlight_;
    QList<PdfTextHit> hits_;
    QString searched_;
    std::unique_ptr<PdfRenderTicket> search_;
};

} // namespace quillory
