/*
 * Checks the viewer's page and zoom state together with the shared controller that links it to a
 * view. Commands go from the notifier through the controller to a fake viewport, which the tests
 * then read back. What a view reports is fed to the notifier by calling its on... methods, while a
 * separate test follows the viewport's signals through the controller. A load has to be reported
 * before page jumps do anything, because the page count bounds them. The state is kept for each
 * document, so switching threads swaps it.
 */
#include "features/workspace/viewer/pdf_viewer_controller.h"
#include "features/workspace/viewer/pdf_viewport.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "workspace_fixture.h"

#include <QSignalSpy>

#include <algorithm>
#include <functional>

namespace quillory::testing {
namespace {

// A viewer of a loaded document of some pages that shows what it is told
// and reports every change, as a real viewer does.
class FakeViewport final : public PdfViewport {
public:
    explicit FakeViewport(int pages = 10) : pages_(pages) {}
    int pageCount() const override { return pages_; }
    int currentPage() const override { return page_; }
    double zoomFactor() const override { return zoom_; }
    void setZoomFactor(double zoom) override
    {
        // Setting the zoom already held emits nothing, so a signal that leads back to this setter
        // ends here.
        if (zoom == zoom_)
            return;
        // Stored before the signal goes out, so a slot that reads zoomFactor() sees the new value.
        zoom_ = zoom;
        emit zoomChanged(zoom);
    }
    void jumpToPage(int page) override
    {
        // Page 0 becomes 1 and page 42 of ten becomes 10. The page count must be at least 1, as
        // std::clamp needs a lower bound that is not above the upper one.
        const int clamped = std::clamp(page, 1, pages_);
        if (clamped == page_)
            return;
        page_ = clamped;
        emit pageChanged(clamped);
    }
    void searchText(const QString& text) override { searched << text; }
    QStringList searched;

private:
    int pages_;
    int page_ = 1;
    double zoom_ = 1.0;
};

// The shared controller, noting every command it is given.
class NotingController : public PdfViewerController {
public:
    void jumpToPage(int page) override
    {
        // Noted before the view clamps the page or drops a jump to the page it shows, so the tests
        // see exactly what was asked for.
        jumps.push_back(page);
        PdfViewerController::jumpToPage(page);
    }
    std::vector<int> jumps;
};

// The viewer over a workspace whose active thread shows document a, with a
// viewer of a ten-page PDF attached to the shared controller.
class Viewer : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        // The override has to go in through start(), which builds the container and reads the
        // workspace at once.
        start({}, false, {pdfViewerControllerProvider.overrideWithValue(noting)});
        controller = container->read(pdfViewerControllerProvider);
        controller->attach(&view);
    }

    ViewerNotifier& viewer() { return *container->notifier(viewerProvider); }
    ViewerStatePtr viewerState() { return container->read(viewerProvider); }

    FakeViewport view;
    std::shared_ptr<NotingController> noting = std::make_shared<NotingController>();
    std::shared_ptr<PdfViewerController> controller;
};

struct ZoomCase {
    double from;
    // Is "in", "out" or "set " with a number, which is read from the fifth character on: "set 1.7"
    // gives 1.7.
    const char* op;
    double expected;
};

TEST_F(Viewer, ZoomStepsAndClamps)
{
    // In and out go to the next multiple of 0.25 instead of adding 0.25: from 1.1 they reach 1.25
    // and 1.0. A zoom as near as 0.005 to a step counts as on it, so 1.004 out gives 0.75 and not
    // 1.0. Results end within 0.5 and 3.0, so 4.0 out gives 3.0, while a set value inside the
    // range is not rounded.
    const std::vector<ZoomCase> cases = {
        {1.0, "in", 1.25},  {1.0, "out", 0.75},  {1.1, "in", 1.25},   {1.1, "out", 1.0},
        {1.004, "in", 1.25}, {1.004, "out", 0.75}, {0.995, "in", 1.25}, {1.005, "out", 0.75},
        {3.0, "in", 3.0},   {0.5, "out", 0.5},   {4.0, "out", 3.0},   {0.2, "in", 0.5},
        {1.0, "set 5", 3.0}, {1.0, "set 0.1", 0.5}, {1.0, "set 1.7", 1.7},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.from).arg(QString::fromLatin1(c.op)).toStdString());
        // Starting zooms such as 4.0 and 0.2 lie outside the range that setZoom allows, so they
        // are put in place as reports.
        viewer().onZoomChanged(c.from);
        ASSERT_EQ(viewerState()->zoom(), c.from) << "a reported zoom is taken as it comes";
        const QString op = QString::fromLatin1(c.op);
        if (op == "in")
            viewer().zoomIn();
        else if (op == "out")
            viewer().zoomOut();
        else
            viewer().setZoom(op.mid(4).toDouble());
        EXPECT_DOUBLE_EQ(viewerState()->zoom(), c.expected);
        // Matters most for 3.0 "in": the state ends where it began, but the case before left the
        // view at 0.75, so the zoom must reach the view even when the state keeps its value.
        EXPECT_DOUBLE_EQ(view.zoomFactor(), c.expected) << "the viewer is told";
    }
}

TEST_F(Viewer, PageJumpsWaitForALoadAndStayWithinThePages)
{
    viewer().goTo(3);
    viewer().next();
    viewer().previous();
    EXPECT_EQ(viewerState()->page(), 1);
    EXPECT_TRUE(noting->jumps.empty()) << "nothing before the viewer reports a load";

    viewer().onLoaded(10);
    // Each step starts from the page the one before left: 42 is cut to 10, next stays there, and
    // previous then gives 9.
    const std::vector<std::tuple<const char*, std::function<void(ViewerNotifier&)>, int>> steps = {
        {"below the first page", [](ViewerNotifier& v) { v.goTo(0); }, 1},
        {"past the last page", [](ViewerNotifier& v) { v.goTo(42); }, 10},
        {"next on the last page", [](ViewerNotifier& v) { v.next(); }, 10},
        {"previous", [](ViewerNotifier& v) { v.previous(); }, 9},
        {"a page in range", [](ViewerNotifier& v) { v.goTo(4); }, 4},
    };
    for (const auto& [what, action, page] : steps) {
        SCOPED_TRACE(what);
        noting->jumps.clear();
        action(viewer());
        EXPECT_EQ(viewerState()->page(), page);
        // The view would clamp too, so only the noted jump shows that the notifier clamps first:
        // goTo(42) must send 10, once.
        EXPECT_EQ(noting->jumps, std::vector<int>{page}) << "the viewer jumps, also to the page it shows";
        EXPECT_EQ(view.currentPage(), page);
        EXPECT_EQ(controller->currentPage(), page);
    }

    // A load with fewer pages pulls the page back into range, here from 7 to 3.
    viewer().onPageChanged(7);
    viewer().onLoaded(3);
    EXPECT_EQ(viewerState()->page(), 3);
    EXPECT_EQ(viewerState()->pageCount(), 3);
}

TEST_F(Viewer, TheControllerPassesOnWhatTheViewReports)
{
    QSignalSpy pages(controller.get(), &PdfViewerController::pageChanged);
    QSignalSpy zooms(controller.get(), &PdfViewerController::zoomChanged);
    QSignalSpy loads(controller.get(), &PdfViewerController::documentLoaded);
    QSignalSpy failures(controller.get(), &PdfViewerController::documentFailed);
    // Moved directly on the view, as a user scrolling would, so the controller's signals can only
    // come from forwarding. Both values differ from the starting 1 and 1.0, or the fake would emit
    // nothing.
    view.jumpToPage(6);
    view.setZoomFactor(2.0);
    emit view.documentLoaded(10);
    emit view.documentFailed(QStringLiteral("damaged"));
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 6);
    ASSERT_EQ(zooms.count(), 1);
    EXPECT_DOUBLE_EQ(zooms.takeFirst().at(0).toDouble(), 2.0);
    ASSERT_EQ(loads.count(), 1);
    EXPECT_EQ(loads.takeFirst().at(0).toInt(), 10);
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(controller->pageCount(), 10);

    // Next and previous stay within the document; the search goes to the view.
    controller->jumpToPage(10);
    controller->nextPage();
    EXPECT_EQ(view.currentPage(), 10);
    controller->jumpToPage(1);
    controller->previousPage();
    EXPECT_EQ(view.currentPage(), 1);
    controller->nextPage();
    EXPECT_EQ(view.currentPage(), 2);
    controller->searchText(QStringLiteral("art. 5"));
    EXPECT_EQ(view.searched, QStringList{QStringLiteral("art. 5")});

    // A view that goes away leaves a controller that does nothing.
    auto other = std::make_unique<FakeViewport>();
    controller->attach(other.get());
    other.reset();
    EXPECT_EQ(controller->view(), nullptr);
    controller->jumpToPage(2);
    controller->setZoomLevel(1.5);
    controller->nextPage();
    // Pages count from 1, so 0 stands for no page.
    EXPECT_EQ(controller->currentPage(), 0);
    EXPECT_EQ(controller->pageCount(), 0);
}

TEST_F(Viewer, EachDocumentComesBackAtItsOwnPageAndZoom)
{
    viewer().onLoaded(8);
    viewer().goTo(5);
    viewer().setZoom(1.5);
    const ViewerStatePtr onA = viewerState();
    // The edit puts a new document object under the same id, so a switch has to be told by the id
    // and not by the object.
    workspace().apply({UpdateMetadata{.title = QStringLiteral("A1")}});
    EXPECT_EQ(viewerState(), onA) << "a new version of the same document is no switch";

    workspace().selectThread(QStringLiteral("tb"));
    EXPECT_EQ(viewer().currentDocumentId(), QStringLiteral("b"));
    EXPECT_EQ(viewerState()->page(), 1);
    EXPECT_EQ(viewerState()->zoom(), 1.0);
    // The page count is not restored with page and zoom; it stays 0 until a load is reported.
    EXPECT_EQ(viewerState()->pageCount(), 0);

    workspace().selectThread(QStringLiteral("ta"));
    EXPECT_EQ(viewerState()->page(), 5);
    EXPECT_EQ(viewerState()->zoom(), 1.5);
    EXPECT_EQ(viewerState()->pageCount(), 0) << "until the viewer reports the load";
    EXPECT_EQ(viewerState()->revealRequest(), 0);

    workspace().selectThread(QStringLiteral("tn"));
    EXPECT_EQ(viewer().currentDocumentId(), std::nullopt);
    EXPECT_EQ(viewerState()->page(), 1);
}

TEST_F(Viewer, RevealForAnotherDocumentWaitsUntilItIsActive)
{
    viewer().onLoaded(8);
    viewer().goTo(2);
    const ViewerStatePtr onA = viewerState();
    // The page goes into b's saved state, and the state on show stays the very same object.
    viewer().revealFor("b", 4);
    EXPECT_EQ(viewerState(), onA);
    EXPECT_EQ(viewer().savedState("b")->page(), 4);

    workspace().selectThread(QStringLiteral("tb"));
    EXPECT_EQ(viewerState()->page(), 4);
    EXPECT_EQ(viewerState()->revealRequest(), 0);

    viewer().revealFor("b", 4);
    EXPECT_EQ(viewerState()->page(), 4);
    // Page 4 is set already, so the counter is what tells a second reveal from no change.
    EXPECT_EQ(viewerState()->revealRequest(), 1) << "a reveal counts also on the page shown";
    viewer().reveal(99);
    // No load of b has been reported, so there is no page count to clamp against.
    EXPECT_EQ(viewerState()->page(), 99) << "reveal does not clamp";
    EXPECT_EQ(viewerState()->revealRequest(), 2);
}

} // namespace
} // namespace quillory::testing
