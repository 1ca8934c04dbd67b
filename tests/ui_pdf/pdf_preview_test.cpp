/*
 * Drives PdfPreview in a shown widget and checks what it displays while renders are held, released
 * or failing. The usual path is open(), which sets up the container and then the widget, followed
 * by awaitPages(), because the pages arrive asynchronously. Changes go in through the workspace,
 * the viewer controller or mouse clicks, and results are read from both the viewer state and the
 * page view, since each must follow the other. Setting holdRenders before an action freezes the
 * moment in which the new PDF is still missing, and releaseRenders() ends it.
 */
#include "ui/pdf/pdf_preview.h"

#include "features/workspace/viewer/pdf_viewer_controller.h"
#include "ui_panel/panel_fixture.h"
#include "ui/common/empty_state.h"
#include "ui/common/elided_label.h"
#include "ui/common/pill.h"
#include "ui/common/toolbar_button.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/pdf/pdf_preview_controls.h"

#include <QAbstractButton>
#include <QTest>

namespace quillory::testing {
namespace {

// The preview is made by open() or by the test itself, so the pointer is null before that and the
// text helpers must not be called earlier.
class Preview : public PanelFixture {
protected:
    void open(QSize size = QSize(600, 800))
    {
        // begin() goes first because the preview is built from *container. A test that needs the
        // first render held sets holdRenders before it calls open().
        begin();
        preview = showView(new PdfPreview(*container), size);
    }

    // Waits until the preview shows the active document's PDF with its pages painted.
    void awaitPages()
    {
        // The null check matters: there may be no page view until a first PDF has arrived.
        ASSERT_TRUE(waitUntil([&] { return preview->pageView() && preview->pageView()->isSettled(); }));
    }

    // Retitles the active document, then moves the scheduler on by 300 so that the delayed render
    // gets to start. The failure tests use a title beginning with "fail" to get a render error.
    void edit(const QString& title)
    {
        workspace().apply({UpdateMetadata{.title = title}});
        scheduler.advance(300);
    }

    // static_cast checks nothing at run time, so both texts must remain button widgets for these
    // helpers to hold.
    QString pageText() const { return static_cast<QAbstractButton*>(preview->controls()->pageText())->text(); }
    QString zoomText() const { return static_cast<QAbstractButton*>(preview->controls()->zoomText())->text(); }

    PdfPreview* preview = nullptr;
};

TEST_F(Preview, ShowsThePlaceholderUntilTheFirstPdfOfTheDocumentThenItsPages)
{
    // Held before opening; otherwise the first PDF could arrive before the placeholder is checked.
    holdRenders = true;
    open();
    EXPECT_FALSE(preview->isReady());
    EXPECT_TRUE(preview->placeholder()->isVisible());
    EXPECT_FALSE(preview->controls()->isVisible());
    EXPECT_FALSE(preview->statusPill()->isVisible());

    releaseRenders();
    awaitPages();
    EXPECT_TRUE(preview->isReady());
    EXPECT_TRUE(preview->controls()->isVisible());
    EXPECT_FALSE(preview->statusPill()->isVisible()) << "nothing while up to date";
    EXPECT_EQ(viewerState()->pageCount(), 10) << "the load is written back";
    EXPECT_EQ(pageText(), QStringLiteral("1 / 10"));
    // The controller must hold this very view, as that is how its page and zoom commands reach the
    // widget on screen.
    EXPECT_EQ(container->read(pdfViewerControllerProvider)->view(), preview->pageView());

    // The bar floats 16 above the bottom, in the middle.
    const QRect bar = preview->controls()->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1: in a height of 800,
    // a bar ending at row 783 leaves 800 - 783 - 1 = 16.
    EXPECT_EQ(preview->height() - bar.bottom() - 1, PdfPreview::controlsBottom);
    // Integer centres round, so one pixel of difference is allowed.
    EXPECT_NEAR(bar.center().x(), preview->width() / 2, 1);
}

TEST_F(Preview, FollowsEditsOfTheDocumentWithTheRenderStatus)
{
    open();
    awaitPages();
    const int first = *preview->shownVersion();

    // Held only now, after the first PDF is on show, so that the edit stalls with an older version
    // still available.
    holdRenders = true;
    edit(QStringLiteral("Contratto rivisto"));
    ASSERT_TRUE(preview->statusPill()->isVisible());
    EXPECT_EQ(preview->statusPill()->text(), QStringLiteral("Aggiornamento…"));
    EXPECT_EQ(preview->statusPill()->lead(), Pill::Lead::spinner);
    EXPECT_TRUE(preview->statusPill()->props().outlined);
    EXPECT_EQ(*preview->shownVersion(), first) << "the earlier PDF stays on show meanwhile";
    const QRect pill = preview->statusPill()->geometry();
    EXPECT_EQ(pill.top(), PdfPreview::statusTop);
    EXPECT_EQ(preview->width() - pill.right() - 1, PdfPreview::statusRight);

    releaseRenders();
    awaitPages();
    EXPECT_GT(*preview->shownVersion(), first);
    EXPECT_FALSE(preview->statusPill()->isVisible());

    // A failing render keeps the last PDF and says it is not up to date, with the reason.
    holdRenders = false;
    edit(QStringLiteral("fail: troppo lungo"));
    // Runs delayed work until nothing is pending. The limit of 200 rounds keeps the test from
    // hanging if a task keeps scheduling another.
    for (int i = 0; i < 200 && scheduler.pendingCount() > 0; ++i)
        scheduler.advance(1000);
    ASSERT_TRUE(preview->statusPill()->isVisible());
    EXPECT_EQ(preview->statusPill()->text(), QStringLiteral("Anteprima non aggiornata"));
    EXPECT_EQ(preview->statusPill()->props().color->role(), ColorRole::warning);
    EXPECT_EQ(preview->statusPill()->props().icon, char32_t(57747));
    EXPECT_EQ(preview->statusPill()->toolTip(), QStringLiteral("La pagina 2 non entra nel foglio."));
    EXPECT_TRUE(preview->isReady());
}

TEST_F(Preview, AFirstRenderThatFailsShowsTheFailure)
{
    // The failing title is put into the initial state, so no good PDF ever exists for this
    // document. open() cannot be used here because it calls begin() without a state.
    auto initial = panelSample();
    const DocumentPtr a = initial->documents[0].second;
    initial->documents[0].second = a->copyWith(std::nullopt, a->metadata().copyWith(QStringLiteral("fail")));
    begin({}, initial);
    preview = showView(new PdfPreview(*container));
    for (int i = 0; i < 200 && scheduler.pendingCount() > 0; ++i)
        scheduler.advance(1000);
    // An empty scheduler does not mean the widget has already shown the result, so this still
    // waits.
    ASSERT_TRUE(waitUntil([&] { return preview->failure()->isVisible(); }));
    EXPECT_FALSE(preview->isReady());
    EXPECT_EQ(preview->failure()->title()->text(), QStringLiteral("Impossibile generare l'anteprima del documento"));
    EXPECT_EQ(preview->failure()->message()->text(), QStringLiteral("La pagina 2 non entra nel foglio."));
    EXPECT_FALSE(preview->controls()->isVisible());
}

TEST_F(Preview, NeverShowsTheRenderOfAnotherDocument)
{
    open();
    awaitPages();
    // With renders held, the second document has nothing to show, and the checks follow the switch
    // without a wait: the old pages must go at once.
    holdRenders = true;
    workspace().selectThread(QStringLiteral("tb"));
    EXPECT_FALSE(preview->isReady()) << "a's PDF is not b's";
    EXPECT_TRUE(preview->placeholder()->isVisible());
    releaseRenders();
    awaitPages();
    // Two pages against the ten of the first document prove that the count was replaced too.
    EXPECT_EQ(viewerState()->pageCount(), 2);
}

TEST_F(Preview, TheControlsChangeTheViewerStateAndTheViewerFollows)
{
    open();
    awaitPages();
    auto* controls = preview->controls();
    PdfPageView* view = preview->pageView();

    EXPECT_FALSE(controls->previousButton()->isEnabled()) << "on page 1";
    // Each click is checked without waiting, so button, state and view have to change within the
    // same call.
    QTest::mouseClick(controls->nextButton(), Qt::LeftButton);
    EXPECT_EQ(viewerState()->page(), 2);
    EXPECT_EQ(view->currentPage(), 2);
    EXPECT_EQ(pageText(), QStringLiteral("2 / 10"));
    EXPECT_TRUE(controls->previousButton()->isEnabled());
    QTest::mouseClick(controls->previousButton(), Qt::LeftButton);
    EXPECT_EQ(viewerState()->page(), 1);
    EXPECT_EQ(view->currentPage(), 1);

    QTest::mouseClick(controls->zoomInButton(), Qt::LeftButton);
    EXPECT_EQ(viewerState()->zoom(), 1.25);
    EXPECT_EQ(view->zoomFactor(), 1.25);
    EXPECT_EQ(zoomText(), QStringLiteral("125%"));
    // Steps are 0.25: two clicks take 1.25 to 1.0 and then to 0.75.
    QTest::mouseClick(controls->zoomOutButton(), Qt::LeftButton);
    QTest::mouseClick(controls->zoomOutButton(), Qt::LeftButton);
    EXPECT_EQ(viewerState()->zoom(), 0.75);

    // What the viewer does by itself comes back to the state.
    view->jumpToPage(7);
    EXPECT_EQ(viewerState()->page(), 7);
    view->setZoomFactor(2.0);
    EXPECT_EQ(viewerState()->zoom(), 2.0);
    QTest::mouseClick(controls->zoomText(), Qt::LeftButton);
    EXPECT_EQ(viewerState()->zoom(), 1.0) << "a click on the zoom text resets it";
    EXPECT_EQ(view->zoomFactor(), 1.0);

    // The ends of the zoom range: at 0.5 only zooming in is possible, at 3.0 only zooming out.
    for (double zoom : {0.5, 3.0}) {
        viewer().setZoom(zoom);
        EXPECT_EQ(controls->zoomOutButton()->isEnabled(), zoom > 0.5);
        EXPECT_EQ(controls->zoomInButton()->isEnabled(), zoom < 3.0);
    }
    viewer().goTo(10);
    EXPECT_FALSE(controls->nextButton()->isEnabled()) << "on the last page";
}

TEST_F(Preview, ControlTextsAndTooltips)
{
    // A page count of 0 means nothing is loaded yet, and the text is then a dash instead of "1 /
    // 0".
    ViewerState before(1, 0, 1.0);
    EXPECT_EQ(PdfPreviewControls::pageTextOf(before), QStringLiteral("–"));
    EXPECT_EQ(PdfPreviewControls::pageTextOf(ViewerState(3, 12)), QStringLiteral("3 / 12"));
    EXPECT_EQ(PdfPreviewControls::zoomTextOf(1.25), QStringLiteral("125%"));
    // 0.745 gives 74.5, which becomes 75; rounding halves to even would give 74.
    EXPECT_EQ(PdfPreviewControls::zoomTextOf(0.745), QStringLiteral("75%")) << "halves away from zero";
    EXPECT_EQ(PdfPreviewControls::zoomTextOf(0.5), QStringLiteral("50%"));

    holdRenders = true;
    open();
    auto* controls = preview->controls();
    EXPECT_EQ(pageText(), QStringLiteral("–"));
    EXPECT_FALSE(controls->previousButton()->isEnabled());
    EXPECT_FALSE(controls->nextButton()->isEnabled()) << "no page count yet";
    const QString dot = QStringLiteral("  ·  ");
    EXPECT_TRUE(controls->previousButton()->toolTip().contains(dot));
    EXPECT_TRUE(controls->zoomText()->toolTip().endsWith(dot + QStringLiteral("Ctrl 0")));
}

TEST_F(Preview, ThePageTextHoldsPagesOfManyDigitsAndTheBarStaysOnItsMiddleLine)
{
    // The bar stands alone on a plain host, without a preview to place it, so it has to keep its
    // own middle and bottom when its width changes.
    begin();
    auto* host = showView(new QWidget, QSize(600, 800));
    auto* controls = new PdfPreviewControls(*container, host);
    const QSize first = controls->sizeHint();
    controls->setGeometry((600 - first.width()) / 2, 700, first.width(), first.height());
    controls->show();
    const int middle = controls->geometry().center().x();
    const int bottom = controls->geometry().bottom();
    auto* page = static_cast<QAbstractButton*>(controls->pageText());
    const QFontMetricsF metrics(TextTheme::of().labelMedium.font());
    // The counts grow and then fall back to two digits, so shrinking is covered as well as
    // growing.
    for (const int count : {12, 5000, 123456, 10}) {
        SCOPED_TRACE(count);
        viewer().onLoaded(count);
        int width = -1;
        // Goes from a long page number to a single digit and back, for example 4999, 1, 5000; the
        // width has to suit the longest from the start.
        for (const int at : {count - 1, 1, count}) {
            viewer().onPageChanged(at);
            // Lets any posted layout work run before the sizes are read.
            QCoreApplication::processEvents();
            EXPECT_EQ(page->text(), PdfPreviewControls::pageTextOf(ViewerState(at, count)));
            // Digits drawn in cells as wide as the widest digit.
            double cell = 0;
            for (char d = '0'; d <= '9'; ++d)
                cell = std::max(cell, metrics.horizontalAdvance(QChar(d)));
            // Two spaces and the slash are measured as they are, and the remaining characters
            // count as digit cells: "4999 / 5000" has 11 characters, so 8 cells.
            const double drawn = page->text().count(u' ') * metrics.horizontalAdvance(u' ')
                                 + metrics.horizontalAdvance(u'/') + (page->text().size() - 3) * cell;
            EXPECT_GE(page->width(), drawn + 8) << "the text has room on both sides";
            EXPECT_GE(page->width(), PdfPreviewControls::pageTextWidth);
            // -1 marks the first page of a count, which has no earlier width to compare with.
            if (width >= 0) {
                EXPECT_EQ(page->width(), width) << "paging through does not move the bar";
            }
            width = page->width();
            EXPECT_EQ(controls->size(), controls->sizeHint());
            EXPECT_LE(std::abs(controls->geometry().center().x() - middle), 1);
            EXPECT_EQ(controls->geometry().bottom(), bottom);
        }
    }
    EXPECT_EQ(page->width(), PdfPreviewControls::pageTextWidth) << "two digits again: its own width";
}

TEST_F(Preview, ARevealJumpsWhenTheViewerHasThePage)
{
    open();
    awaitPages();
    viewer().reveal(5);
    EXPECT_EQ(preview->pageView()->currentPage(), 5);
    // The document has ten pages, so 12 is out of range and page 5 must stay.
    viewer().reveal(12);
    EXPECT_EQ(preview->pageView()->currentPage(), 5) << "a page past the end does not move the viewer";
}

TEST_F(Preview, EachDocumentComesBackAtItsOwnPageAndZoom)
{
    open();
    awaitPages();
    viewer().goTo(6);
    viewer().setZoom(1.5);
    workspace().selectThread(QStringLiteral("tb"));
    awaitPages();
    // The second document starts from the defaults, not from the 6 and 1.5 just set on the first.
    EXPECT_EQ(preview->pageView()->currentPage(), 1);
    EXPECT_EQ(preview->pageView()->zoomFactor(), 1.0);
    workspace().selectThread(QStringLiteral("ta"));
    awaitPages();
    EXPECT_EQ(preview->pageView()->currentPage(), 6);
    EXPECT_EQ(preview->pageView()->zoomFactor(), 1.5);
    // The state is checked as well, because a reload that reported page 1 would overwrite the
    // remembered page.
    EXPECT_EQ(viewerState()->page(), 6);
}

TEST_F(Preview, ANewRenderOpensAtThePageShown)
{
    open();
    awaitPages();
    // Leaves page 1 before the edit; otherwise a new PDF opening at its start would look the same
    // as one that kept the page.
    viewer().goTo(4);
    edit(QStringLiteral("Contratto, seconda stesura"));
    awaitPages();
    EXPECT_EQ(preview->pageView()->currentPage(), 4);
    EXPECT_EQ(viewerState()->page(), 4);
}

} // namespace
} // namespace quillory::testing
