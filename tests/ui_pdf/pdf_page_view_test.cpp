#include "ui/pdf/pdf_page_view.h"

#include "features/workspace/viewer/pdf_viewer_controller.h"
#include "pdf_fixture.h"
#include "support/await_task.h"
#include "ui_common/ui_common_fixture.h"
#include "features/document/render/pdf_renderer.h"
#include "features/document/render/pdf_sources.h"
#include "storage/workspace_builders.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace quillory::testing {
namespace {

// A page view 420 x 640 on screen, with a fresh page cache.
class PageView : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        PdfPageRenderer::instance().clearCache();
        view = std::make_unique<PdfPageView>();
        view->resize(420, 640);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    // Opens the PDF and waits until its pages on show are painted.
    void openAndSettle(const QByteArray& pdf, int page = 1, double zoom = 1.0)
    {
        QSignalSpy loaded(view.get(), &PdfViewport::documentLoaded);
        view->open(pdf, page, zoom);
        ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
        settle();
    }

    // The pages on show have their images, at the width the scroll bars
    // leave: Qt shows or hides a bar a turn after its range changed, and
    // the pages are laid out again then.
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] { return barsFollowRanges() && view->isSettled(); }))
            << "the pages on show got their images";
    }

    bool barsFollowRanges() const
    {
        for (const QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()})
            if (bar->isVisibleTo(view.get()) != (bar->maximum() > bar->minimum()))
                return false;
        return true;
    }

    // The colour on screen at a point of a page (from 1), given as a fraction of the page.
    QColor shownAt(int page, QPointF fraction)
    {
        const QImage shot = view->viewport()->grab().toImage();
        const QRect r = view->pageRect(page);
        return shot.pixelColor(QPoint(r.left() + int(r.width() * fraction.x()), r.top() + int(r.height() * fraction.y())));
    }

    std::unique_ptr<PdfPageView> view;
};

TEST_F(PageView, OpensAtThePageAndZoomItIsGivenAndRendersOnlyThePagesOnShow)
{
    QSignalSpy loaded(view.get(), &PdfViewport::documentLoaded);
    QSignalSpy pages(view.get(), &PdfViewport::pageChanged);
    view->open(samplePdf(10), 4, 1.0);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_EQ(loaded.takeFirst().at(0).toInt(), 10);
    EXPECT_EQ(view->pageCount(), 10);
    EXPECT_EQ(view->currentPage(), 4);
    EXPECT_TRUE(pages.isEmpty()) << "opening at a page is no change of page";
    settle();

    // Zoom 1 fits the page to the width, less the margins; pages are 16 apart.
    const QRect fourth = view->pageRect(4);
    EXPECT_EQ(fourth.width(), view->viewport()->width() - 2 * PdfPageView::margin);
    EXPECT_EQ(fourth.top(), PdfPageView::margin) << "the page starts at the top, below the margin";
    EXPECT_EQ(view->pageRect(5).top() - fourth.bottom() - 1, PdfPageView::pageSpacing);
    EXPECT_EQ(view->visiblePages(), (QList<int>{4, 5}));
    EXPECT_EQ(PdfPageRenderer::instance().cachedImages(), 2) << "only the pages on show are rendered";

    // The black block in the page's top left corner is on screen.
    EXPECT_EQ(shownAt(4, {0.15, 0.1}), QColor(Qt::black));
    EXPECT_EQ(shownAt(4, {0.8, 0.8}), QColor(Qt::white));
}

// Opened while it is still being built (not shown, not yet given its size),
// as the side panel's first preview is: the pages on show are rendered once,
// at the width the scroll bar leaves them, not first at the full width.
TEST_F(PageView, OpenedBeforeItsSizeRendersThePagesOnShowOnce)
{
    view = std::make_unique<PdfPageView>();
    QSignalSpy loaded(view.get(), &PdfViewport::documentLoaded);
    view->open(samplePdf(10), 1, 1.0);
    view->resize(420, 640);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    settle();
    ASSERT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(view->pageRect(1).width(), view->viewport()->width() - 2 * PdfPageView::margin);
    EXPECT_EQ(PdfPageRenderer::instance().cachedImages(), view->visiblePages().size())
        << "each page on show rendered once, at its final width";
}

TEST_F(PageView, ReportsThePageItScrollsToAndJumpsToPagesWithinTheDocument)
{
    openAndSettle(samplePdf(10));
    QSignalSpy pages(view.get(), &PdfViewport::pageChanged);

    view->verticalScrollBar()->setValue(view->pageRect(3).top() + view->verticalScrollBar()->value());
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 3) << "the page that fills most of the view";

    const std::vector<std::pair<int, int>> jumps = {{7, 7}, {0, 1}, {42, 10}, {10, 10}};
    for (const auto& [asked, shown] : jumps) {
        SCOPED_TRACE(asked);
        pages.clear();
        const int before = view->currentPage();
        view->jumpToPage(asked);
        EXPECT_EQ(view->currentPage(), shown);
        EXPECT_EQ(pages.count(), before == shown ? 0 : 1) << "a change is reported once, none for the same page";
    }
    settle();
    EXPECT_EQ(view->visiblePages().last(), 10);
}

TEST_F(PageView, ZoomKeepsThePointInTheMiddleAndReportsChanges)
{
    openAndSettle(samplePdf(6), 2);
    QSignalSpy zooms(view.get(), &PdfViewport::zoomChanged);
    const int width = view->pageRect(2).width();

    view->setZoomFactor(2.0);
    EXPECT_EQ(view->zoomFactor(), 2.0);
    EXPECT_NEAR(view->pageRect(2).width(), 2 * width, 1);
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0) << "a page wider than the view scrolls sideways";
    ASSERT_EQ(zooms.count(), 1);
    EXPECT_EQ(view->currentPage(), 2) << "zooming in the middle of page 2 stays on it";

    view->setZoomFactor(9.0);
    EXPECT_EQ(view->zoomFactor(), PdfPageView::maxZoom);
    view->setZoomFactor(0.1);
    EXPECT_EQ(view->zoomFactor(), PdfPageView::minZoom);
    view->setZoomFactor(0.5);
    EXPECT_EQ(zooms.count(), 3) << "no report when nothing changed";
    settle();

    // Ctrl and the wheel zoom too, and say so.
    zooms.clear();
    const QPointF at(200, 300);
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    ASSERT_EQ(zooms.count(), 1);
    EXPECT_NEAR(view->zoomFactor(), 0.55, 1e-9);
}

TEST_F(PageView, FindsTextInAnyCaseAndPaintsItsPlace)
{
    openAndSettle(samplePdf(5, QStringLiteral("Art. 1456 codice civile"), 3));
    view->searchText(QStringLiteral("art. 1456"));
    ASSERT_TRUE(waitUntil([&] { return !view->searchHits().isEmpty(); }));
    ASSERT_EQ(view->searchHits().size(), 1);
    EXPECT_EQ(view->searchHits().front().page, 2) << "on the third page";
    EXPECT_FALSE(view->searchHits().front().boxes.isEmpty());
    EXPECT_TRUE(view->visiblePages().contains(3)) << "the view shows the first match";
    settle();

    const QRectF box = view->searchHits().front().boxes.front();
    const QRect page = view->pageRect(3);
    const double scale = page.width() / 595.0;
    const QPoint inBox(page.left() + int((box.left() + 2) * scale), page.top() + int(box.center().y() * scale));
    const QColor shown = view->viewport()->grab().toImage().pixelColor(inBox);
    EXPECT_NE(shown, QColor(Qt::white)) << "the match is tinted";

    view->searchText(QString());
    EXPECT_TRUE(view->searchHits().isEmpty());
}

// A page that shows less than a quarter of itself: page 2 peeking in at the
// bottom with the top of its black block, at zoom 1 and at zoom 3.
TEST_F(PageView, APageThatBarelyShowsIsRenderedAsABandThatLinesUpWithTheWholePage)
{
    const QByteArray pdf = samplePdf(3);
    const PdfKey key = PdfPageRenderer::keyOf(pdf);
    PdfPageRenderer& renderer = PdfPageRenderer::instance();
    openAndSettle(pdf);
    struct Case {
        const char* name;
        double zoom;
        int shownRows; // of page 2, at the bottom of the view; 0: as opened
    };
    const std::vector<Case> cases = {
        {"the next page peeks in", 1.0, 0},
        {"a tall page peeks in", 3.0, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.clearCache();
        view->setZoomFactor(c.zoom);
        view->horizontalScrollBar()->setValue(0);
        QScrollBar* bar = view->verticalScrollBar();
        if (c.shownRows > 0)
            bar->setValue(bar->value() + view->pageRect(2).top() - (view->viewport()->height() - c.shownRows));
        view->viewport()->update();
        settle();
        const QRect page = view->pageRect(2);
        const QRect shown = page.intersected(view->viewport()->rect());
        if (c.shownRows > 0) {
            ASSERT_NEAR(shown.height(), c.shownRows, 10);
        }
        ASSERT_GT(shown.height(), 0);
        ASSERT_LT(shown.height() * 4, page.height());
        const PdfPagePiece band = renderer.piece(key, 1, page.size());
        ASSERT_FALSE(band.isNull());
        EXPECT_TRUE(band.covers(shown.top() - page.top(), shown.bottom() + 1 - page.top())) << "the rows on show";
        EXPECT_LT(band.image.height(), page.height()) << "not the whole page";
        EXPECT_TRUE(renderer.cached(key, 1, page.size()).isNull()) << "no whole image of it";
        const QImage fromBand = view->viewport()->grab().toImage().copy(shown);

        // The whole page at the same size replaces the band and is never pushed out by one.
        bool whole = false;
        const auto ticket = renderer.render(key, 1, page.size(), view.get(), [&] { whole = true; });
        ASSERT_TRUE(waitUntil([&] { return whole; }));
        bool again = false;
        const auto bandAgain = renderer.render(key, PdfPagePart{1, page.size(), 0, 50}, view.get(), [&] { again = true; });
        ASSERT_TRUE(waitUntil([&] { return again; }));
        EXPECT_EQ(renderer.piece(key, 1, page.size()).image.height(), page.height());
        view->viewport()->repaint();
        settle();
        const QImage fromWhole = view->viewport()->grab().toImage().copy(shown);

        // The band shows the same pixels in the same place as the whole page does.
        ASSERT_EQ(fromBand.size(), fromWhole.size());
        int differing = 0;
        int dark = 0;
        for (int y = 0; y < fromBand.height(); ++y)
            for (int x = 0; x < fromBand.width(); ++x) {
                const QColor a = fromBand.pixelColor(x, y);
                const QColor b = fromWhole.pixelColor(x, y);
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 24)
                    ++differing;
                if (b.lightness() < 128)
                    ++dark;
            }
        EXPECT_GT(dark, 0) << "the rows compared hold ink";
        EXPECT_LE(differing, fromBand.width()) << "at most an edge row's worth of pixels differ";
    }
}

// How many pixels of two images of one size differ plainly (not by a shade
// of anti-aliasing).
int differingPixels(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 192)
                ++differing;
        }
    return differing;
}

TEST_F(PageView, PagesOfAPdfMadeHereAreDrawnFromTheLayoutAsTheFileRastersThem)
{
    auto fonts = std::make_shared<const PdfFontSet>(PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR)));
    const DocumentPtr document = makeDocument(QStringLiteral("d"), QStringLiteral("p"), 3, 3);
    QByteArray pdf = PdfRenderer(*fonts).render(*document);
    PdfSources::remember(pdf, PdfSource{document, fonts});
    openAndSettle(pdf, 1);

    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument file;
    file.load(&buffer);
    const QSize pixels = view->pageRect(1).size();
    const QImage shown = PdfPageRenderer::instance().cached(PdfPageRenderer::keyOf(pdf), 0, pixels);
    ASSERT_FALSE(shown.isNull()) << "page 1 is on show";
    // The file's raster leaves the paper transparent.
    QImage raster(pixels, QImage::Format_RGB32);
    raster.fill(Qt::white);
    QPainter(&raster).drawImage(0, 0, file.render(0, pixels));
    EXPECT_LT(differingPixels(shown, raster), shown.width()) << "the picture of the page's own raster";
    EXPECT_TRUE(PdfPageRenderer::instance().piece(PdfPageRenderer::keyOf(pdf), 1, view->pageRect(2).size()).covers(
        0, view->pageRect(2).height()))
        << "a page peeking in is drawn whole: it costs no more than a band";
}

TEST_F(PageView, BytesThatAreNoPdfReportAFailure)
{
    QSignalSpy failed(view.get(), &PdfViewport::documentFailed);
    view->open(QByteArrayLiteral("%PDF-1.4 not really"));
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_EQ(view->pageCount(), 0);
    EXPECT_EQ(view->currentPage(), 0);
}

TEST_F(PageView, ANewRenderOfTheSameDocumentShowsTheOldPagesUntilItsOwnArrive)
{
    openAndSettle(samplePdf(3));
    const int held = PdfPageRenderer::instance().openDocuments();
    QSignalSpy loaded(view.get(), &PdfViewport::documentLoaded);
    bool settledOnLoad = false;
    QObject::connect(view.get(), &PdfViewport::documentLoaded, view.get(), [&] { settledOnLoad = view->isSettled(); });
    view->open(samplePdf(3, QStringLiteral("nuova"), 1), 1, 1.0, true);
    EXPECT_EQ(shownAt(1, {0.15, 0.1}), QColor(Qt::black)) << "the old image stays while the new PDF opens";
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_TRUE(settledOnLoad) << "the new PDF comes with its pages on show: one paint swaps them";
    EXPECT_EQ(shownAt(1, {0.15, 0.1}), QColor(Qt::black));
    settle();
    EXPECT_EQ(PdfPageRenderer::instance().openDocuments(), held) << "the old PDF is let go once the new one shows";
}

TEST_F(PageView, AViewThatGoesAwayWhileRenderingLeavesNothingBehind)
{
    const int held = PdfPageRenderer::instance().openDocuments();
    QSignalSpy loaded(view.get(), &PdfViewport::documentLoaded);
    view->open(samplePdf(20), 1, 3.0);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    view->viewport()->repaint(); // its renders are asked for
    view.reset();
    EXPECT_EQ(PdfPageRenderer::instance().openDocuments(), held);

    // Another view's render, queued behind the abandoned ones, still arrives.
    view = std::make_unique<PdfPageView>();
    view->resize(200, 300);
    view->show();
    openAndSettle(samplePdf(1));
}

// The images of a PDF go with its last holder, and their memory serves the
// next PDF's pages: never while a copy of one is still held somewhere.
TEST_F(PageView, APdfNobodyHoldsLeavesTheCacheAndAnImageStillHeldKeepsItsPixels)
{
    PdfPageRenderer& renderer = PdfPageRenderer::instance();
    const QByteArray first = samplePdf(3);
    const PdfKey key = PdfPageRenderer::keyOf(first);
    openAndSettle(first);
    const QSize pixels = view->pageRect(1).size();
    const QImage held = renderer.cached(key, 0, pixels);
    ASSERT_FALSE(held.isNull());
    const QImage before = held.copy();

    // Another view of the same bytes keeps them.
    auto other = std::make_unique<PdfPageView>();
    other->resize(420, 640);
    other->show();
    QSignalSpy loaded(other.get(), &PdfViewport::documentLoaded);
    other->open(first);
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    view->close();
    EXPECT_FALSE(renderer.cached(key, 0, pixels).isNull()) << "still shown in the other view";
    other.reset();
    EXPECT_TRUE(renderer.piece(key, 0, pixels).isNull()) << "gone with the last view of it";
    EXPECT_TRUE(renderer.piece(key, 1, pixels).isNull());

    // Pages of the same size, other ink, drawn while the old image is held.
    const QByteArray second = samplePdf(3, QStringLiteral("nuova"), 1);
    openAndSettle(second);
    ASSERT_EQ(view->pageRect(1).size(), pixels);
    const QImage next = renderer.cached(PdfPageRenderer::keyOf(second), 0, pixels);
    ASSERT_FALSE(next.isNull());
    EXPECT_NE(next.constBits(), held.constBits());
    EXPECT_EQ(held, before) << "the image held kept its own pixels";
    EXPECT_NE(next, before) << "the new page has its own ink";
}

TEST_F(PageView, TheCacheStaysWithinItsBound)
{
    PdfPageRenderer& renderer = PdfPageRenderer::instance();
    EXPECT_EQ(renderer.cacheLimit(), PdfPageRenderer::kCacheBytes);
    renderer.setCacheLimit(4 * 1024 * 1024);
    openAndSettle(samplePdf(24));
    for (int page = 1; page <= 24; page += 2) {
        view->jumpToPage(page);
        settle();
    }
    EXPECT_LE(renderer.cachedBytes(), 4 * 1024 * 1024);
    EXPECT_GE(renderer.cachedImages(), 2);
    EXPECT_TRUE(view->isSettled()) << "the pages on show are the last ones out";
    renderer.setCacheLimit(PdfPageRenderer::kCacheBytes);
}

} // namespace
} // namespace quillory::testing
