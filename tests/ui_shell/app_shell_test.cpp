/*
 * Tests the application shell, the frame that sets a sidebar, a main area and a side panel next to
 * each other, over a sample workspace read from a data folder. Most tests make a provider
 * container, place a shell built on it and wait until the workspace has loaded. They then change
 * state through notifiers, AppActions, window resizes or synthetic input, and read the outcome
 * from the slides, the view switcher and the views. Loading and sliding both run on the event
 * loop, so expectations about final widths or views come after a wait. The column arithmetic and
 * the PDF hand-over are tried without any shell.
 */
#include "shell_fixture.h"

#include "core/async/completer.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/session/agent_controller.h"
#include "features/document/render/render_providers.h"
#include "features/workspace/panel_tab.h"
#include "features/workspace/ui_notifier.h"
#include "ui/app_actions/app_actions.h"
#include "ui/shell/access_gate.h"
#include "ui/chat/transcript/transcript_row.h"
#include "ui/chat/transcript/transcript_view.h"
#include "app.h"
#include "core/time/date_time.h"
#include "ui/chat/chat_header.h"
#include "ui/chat/chat_view.h"
#include "ui/chat/file_drop.h"
#include "ui/chat/new_chat_view.h"
#include "ui/common/elided_label.h"
#include "ui/panel/side_panel.h"
#include "ui/shell/shell_views.h"
#include "ui/shell/activity_region.h"
#include "ui/shell/app_shell.h"
#include "ui/shell/shell_preload.h"
#include "ui/shell/sidebar_drawer.h"
#include "ui/common/toolbar_button.h"
#include "ui/shortcuts/app_shortcut.h"
#include "ui/shell/resize_handle.h"
#include "ui/shell/slide.h"
#include "ui/shell/view_switcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QDateTime>
#include <QImage>
#include <QVBoxLayout>

namespace quillory {
namespace {

using testing::waitUntil;

// Tries the width arithmetic as a pure function of window width, UI state and whether a thread is
// active, so no widget is built. The rows fit a sidebar of 260, a chat that keeps 420 and a panel
// of at least 360: 260 + 420 + 360 = 1040 with the sidebar, 420 + 360 = 780 without it.
TEST(ShellColumns, FollowTheWindowWidthAndTheViewState)
{
    // The fields from sidebarOpen to panelWidth are inputs and the last two are the expected
    // widths, where 0 means the column is not shown. Rows are positional, so a new field has to go
    // into every row at the same place.
    struct Case {
        const char* what;
        int window;
        bool sidebarOpen = true;
        bool panelOpen = true;
        AppSection section = AppSection::chat;
        bool thread = true;
        double panelWidth = 600;
        int sidebar;
        int panel;
    };
    // The limits come in pairs one pixel apart (759 and 760, 1039 and 1040, 779 and 780), which
    // pins the comparison as well as the number. A stored width is cut to the room left: at 1200
    // that is 1200 - 260 - 420 = 520, so a stored 1100 shows as 520. A stored 200 is raised to
    // 360.
    const Case cases[] = {
        {"wide", 1400, true, true, AppSection::chat, true, 600, 260, 600},
        {"just too narrow for the sidebar", 759, true, true, AppSection::chat, true, 600, 0, 0},
        {"exactly wide enough for the sidebar", 760, true, true, AppSection::chat, true, 600, 260, 0},
        {"no panel beside the sidebar below 1040", 1039, true, true, AppSection::chat, true, 600, 260, 0},
        {"the panel at 1040, cut to the room", 1040, true, true, AppSection::chat, true, 600, 260, 360},
        {"without the sidebar the limit is 780", 780, false, true, AppSection::chat, true, 600, 0, 360},
        {"779 without the sidebar", 779, false, true, AppSection::chat, true, 600, 0, 0},
        {"a stored width wider than the room", 1200, true, true, AppSection::chat, true, 1100, 260, 520},
        {"never narrower than 360", 1800, true, true, AppSection::chat, true, 200, 260, 360},
        {"the settings never show the panel", 1800, true, true, AppSection::settings, true, 600, 260, 0},
        {"no panel without an active thread", 1800, true, true, AppSection::chat, false, 600, 260, 0},
        {"the panel closed", 1800, true, false, AppSection::chat, true, 600, 260, 0},
        {"the sidebar closed", 1800, false, true, AppSection::chat, true, 600, 0, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arguments go by position, and the open flags and the width are easily swapped: panel
        // open, panel width, then sidebar open.
        const UiState ui(c.section, Preferences{}, EditorMode::preview, c.panelOpen, c.panelWidth, c.sidebarOpen);
        const AppShell::Columns columns = AppShell::columnsFor(c.window, ui, c.thread);
        EXPECT_EQ(columns.sidebar, c.sidebar);
        EXPECT_EQ(columns.panel, c.panel);
    }
}

// Stand-ins for the screens of others, so the shell alone is tried.
ShellViews smallViews()
{
    // Starts from the standard set and replaces three makers, so whatever else the shell shows,
    // such as the settings, still comes from the application.
    ShellViews views = ShellViews::standard();
    views.newChat = [](ProviderContainer&, QWidget* parent) {
        auto* w = new QLineEdit(parent);
        w->setObjectName(QStringLiteral("NewChatStandIn"));
        return w;
    };
    // The thread id becomes the text of the field, so a test can read from the view which thread
    // it was made for.
    views.chat = [](ProviderContainer&, const QString& id, QWidget* parent) {
        auto* w = new QLineEdit(id, parent);
        w->setObjectName(QStringLiteral("ChatStandIn"));
        return w;
    };
    views.sidePanel = [](ProviderContainer&, QWidget* parent) {
        auto* w = new QLineEdit(parent);
        w->setObjectName(QStringLiteral("PanelStandIn"));
        return w;
    };
    return views;
}

class AppShellTest : public testing::ShellFixture {
protected:
    AppShell* openShell()
    {
        makeContainer();
        // The shell is built on a reference to the container, so the container must exist first
        // and has to outlive the shell.
        shell = place(new AppShell(*container, nullptr, smallViews()));
        // An EXPECT and not an ASSERT, because the ASSERT macros return without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(waitUntil([&] { return shell->isLoaded(); }));
        return shell;
    }
    // Reads the provider anew on each call, so an expectation after a change sees the state as it
    // is then.
    UiStatePtr ui() { return container->read(uiProvider); }
    void settle()
    {
        // Both slides have to be at rest before widths and child views are final. The result of
        // the wait is dropped: if it runs out, the expectations that follow are what fail.
        waitUntil([&] { return !shell->sidebarSlide()->isSliding() && !shell->panelSlide()->isSliding(); });
    }

    // Null until a test places a shell. A test that makes several shells sets it again on each
    // pass.
    AppShell* shell = nullptr;
};

TEST_F(AppShellTest, TheWorkspaceIsReadWithoutHoldingUpTheInterfaceThread)
{
    makeContainer();
    shell = place(new AppShell(*container, nullptr, smallViews()));
    // The spy is connected before the event loop is run by wait() below, so the signal cannot pass
    // unseen.
    QSignalSpy loaded(shell, &AppShell::loaded);
    EXPECT_FALSE(shell->isLoaded()) << "an empty frame until the workspace arrives";
    // The workspace provider must not exist yet: reading it here would create it, so the test asks
    // whether it exists instead.
    EXPECT_FALSE(container->exists(workspaceProvider));
    ASSERT_TRUE(loaded.wait(5000));
    const WorkspaceStatePtr ws = container->read(workspaceProvider);
    EXPECT_EQ(ws->projects().size(), 2);
    EXPECT_EQ(ws->threads().size(), 3);
    EXPECT_EQ(ws->activeThreadId(), "ta");
    EXPECT_TRUE(reviewed.empty()) << "a load is no new version";
}

// A preload the program began that has already ended.
Task<ShellPreload> handedOn(ShellPreload preload)
{
    // The preload is a parameter held by value, so it lives in the coroutine's own frame and does
    // not depend on what the caller passed.
    co_return preload;
}

// The preload the program began, let through once the gate completes.
Task<ShellPreload> preloadAfter(Completer<> gate, QString root, QString assetRoot, LocalStore::Options options)
{
    // The coroutine is suspended here until the test completes its own copy of the gate, so the
    // copies must share one state. The other parameters are taken by value for the same reason:
    // they are used after the caller's expression has ended.
    co_await gate.future();
    co_return co_await preloadShell(std::move(root), std::move(assetRoot), std::move(options));
}

// While the shell reads the workspace the program's first frame waits, so
// the window does not show an empty frame and then the whole workspace
// built at once: it is let go once the shell is built, after
// firstFrameHoldMs when the read takes longer, or when the shell goes
// first; once, whatever comes first. A workspace read before the shell was
// made is built on the next turn, once the shell stands where it is shown.
TEST_F(AppShellTest, TheProgramsFirstFrameWaitsForTheWorkspaceASecondAtMost)
{
    // Names what happens after the shell is constructed, and so which of the ways to let the frame
    // go is being tried.
    enum class Then { readEnds, readHangs, shellGoes, alreadyRead };
    struct Case {
        const char* what;
        Then then;
        int held;
    };
    const Case cases[] = {
        {"until the shell is built", Then::readEnds, 1},
        {"a second at most", Then::readHangs, 1},
        {"not past the shell", Then::shellGoes, 1},
        {"a turn when read before", Then::alreadyRead, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeContainer();
        const QString assetRoot = container->read(assetRootProvider);
        int held = 0;
        int released = 0;
        // The slot links the program and the shell: the program leaves a hold function and a begun
        // read in it, and the shell picks both up. Both must be in place before the shell is
        // constructed.
        const std::shared_ptr<ShellPreloadSlot> slot = container->read(shellPreloadProvider);
        // Calling the hold counts as taking it, and the function it returns is the release.
        // Separate counters show a release that comes twice as well as one that never comes. Both
        // lambdas refer to locals of this pass, so the shell is deleted before the pass ends.
        slot->setFirstFrameHold([&] {
            ++held;
            return std::function<void()>([&] { ++released; });
        });
        Completer<> gate;
        if (c.then == Then::alreadyRead) {
            // Runs the read to its end here, then hands over a task that has nothing left to wait
            // for. The gate plays no part in this case.
            ShellPreload first = testing::awaitTask(preloadShell(dataRoot(), assetRoot, storeOptions));
            slot->hold(dataRoot(), assetRoot, handedOn(std::move(first)));
        } else {
            // This read stops at the gate, so the test decides when the workspace arrives.
            slot->hold(dataRoot(), assetRoot, preloadAfter(gate, dataRoot(), assetRoot, storeOptions));
        }
        // Started before the shell is constructed, so the time measured covers the whole hold.
        QElapsedTimer since;
        since.start();
        // A QPointer turns null when the shell is deleted. The delete at the end of the pass then
        // does nothing in the case that has already deleted it.
        QPointer<AppShell> opened = place(new AppShell(*container, nullptr, smallViews()));
        // The hold is taken inside the constructor, with no turn of the event loop in between, and
        // not yet released even when the read had ended before.
        EXPECT_EQ(held, c.held);
        EXPECT_EQ(released, 0);
        switch (c.then) {
        case Then::readEnds:
            // Runs the event loop while the gate is shut, which gives a release that comes too
            // early the chance to show.
            QTest::qWait(50);
            EXPECT_EQ(released, 0) << "still reading";
            gate.complete();
            ASSERT_TRUE(waitUntil([&] { return opened->isLoaded(); }));
            EXPECT_EQ(released, 1);
            break;
        case Then::readHangs:
            ASSERT_TRUE(waitUntil([&] { return released == 1; }, 5000));
            // Without the lower bound a release at once would pass too. The 50 ms are slack for
            // the timers.
            EXPECT_GE(since.elapsed(), AppShell::firstFrameHoldMs - 50);
            EXPECT_FALSE(opened->isLoaded());
            // Lets the late read finish, so the shell still loads after the hold ran out. The
            // check after the switch then shows that loading does not release the frame a second
            // time.
            gate.complete();
            ASSERT_TRUE(waitUntil([&] { return opened->isLoaded(); }));
            break;
        case Then::shellGoes:
            delete opened.data();
            EXPECT_EQ(released, 1);
            // The read ends after its shell is gone. The short wait lets whatever follows the read
            // run, and the count has to stay at 1.
            gate.complete();
            QTest::qWait(50);
            break;
        case Then::alreadyRead:
            EXPECT_FALSE(opened->isLoaded()) << "built where it is shown, not inside its constructor";
            ASSERT_TRUE(waitUntil([&] { return opened->isLoaded(); }));
            EXPECT_EQ(released, 1);
            break;
        }
        EXPECT_EQ(released, c.held) << "let go once";
        // Deleting a loaded shell must not release the frame again, so the count is compared once
        // more afterwards.
        delete opened.data();
        EXPECT_EQ(released, c.held);
    }
}

// The ids of the documents the double was sent for review, in order.
QStringList reviewedIds(const QList<testing::RecordedRequest>& requests)
{
    QStringList ids;
    // Keeps the order and the repeats of the requests, so comparing the whole list also catches a
    // document sent twice.
    for (const testing::RecordedRequest& r : requests)
        ids << QString::fromStdString(Json::parse(r.body.toStdString())["document"]["id"].get<std::string>());
    return ids;
}

TEST_F(AppShellTest, ALoadedWorkspaceSendsTheServiceOnlyTheOpenDocumentThenWhatChangesOrOpens)
{
    // 40 documents, the open thread on "a".
    StoredWorkspace many = *testing::WorkspaceFixture::sample();
    // The sample brings 3 documents and these 37 make 40, so a shell that sent every document on
    // loading would stand out clearly.
    for (int i = 0; i < 37; ++i) {
        const QString id = QStringLiteral("x%1").arg(i);
        many.documents.append({id, testing::makeDocument(id, QStringLiteral("p1"), 3)});
    }
    // Saved through a repository of its own before any container exists, so the shells below find
    // the larger workspace on disk.
    WorkspaceRepository(std::make_shared<LocalStore>(dataRoot(), storeOptions)).save(many);
    storeGoodKey();
    const QString path = QStringLiteral("/v1/documents/review");

    // Both passes read the same folder. The second shows that a restart sends the open document
    // once more and nothing else.
    for (const char* run : {"first start", "restart over the same data folder"}) {
        SCOPED_TRACE(run);
        // Forgets the requests of the pass before, so the expected list starts empty each time.
        service.clearRequests();
        // The old shell goes before makeContainer replaces the container it was built on. On the
        // first pass the pointer is null and the delete does nothing.
        delete shell;
        makeContainer(true, agentServiceOverrides());
        shell = place(new AppShell(*container, nullptr, smallViews()));
        ASSERT_TRUE(waitUntil([&] { return shell->isLoaded() && !requestsTo(path).isEmpty(); }));
        QTest::qWait(400); // room for any other review to be sent
        EXPECT_EQ(reviewedIds(requestsTo(path)), QStringList{"a"});
    }

    // A change of a document nobody shows sends it; its thread opened and
    // left, and the open document's thread again, send nothing more.
    container->notifier(workspaceProvider)->apply({UpdateMetadata{.title = QStringLiteral("B1")}}, QStringLiteral("b"));
    // The request for "a" from the last pass is still counted, so the second entry is the one the
    // change to "b" caused.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(path).size() >= 2; }));
    container->notifier(workspaceProvider)->selectThread(QStringLiteral("tb"));
    container->notifier(workspaceProvider)->selectThread(QStringLiteral("ta"));
    // Nothing signals that a request was not sent, so the test waits a while before it compares
    // the full list.
    QTest::qWait(400);
    EXPECT_EQ(reviewedIds(requestsTo(path)), (QStringList{"a", "b"}));
}

// The open thread's transcript is on the first screen: its archive is read
// on a worker after the workspace and before the shell is built, so it is in
// place as the shell is; another thread's archive is read when it is opened.
TEST_F(AppShellTest, TheOpenThreadsArchiveIsInPlaceWhenTheShellIsBuilt)
{
    ChatArchive archive(std::make_shared<LocalStore>(dataRoot(), storeOptions));
    // Both threads get an archive, so the difference seen later comes from which thread is open
    // and not from a missing file.
    for (const QString id : {"ta", "tb"})
        archive.write(id, {ChatCards::say(ChatAuthor::user(), "Domanda in " + id, DateTime::now(), "u-" + id)}, {});
    makeContainer();
    shell = place(new AppShell(*container, nullptr, smallViews()));
    QStringList atBuild;
    // The state is noted inside the loaded signal. Looking after the wait would also pass if the
    // archive arrived a little later than the shell.
    QObject::connect(shell, &AppShell::loaded, shell, [&] {
        AgentController& agent = *container->notifier(agentProvider);
        atBuild << (agent.restoring("ta") ? "ta restoring" : "ta in place");
        for (const ChatMessage& m : agent.chatFor("ta")->messages())
            atBuild << m.text;
    });
    ASSERT_TRUE(waitUntil([&] { return shell->isLoaded(); }));
    EXPECT_EQ(container->read(workspaceProvider)->activeThreadId(), "ta");
    EXPECT_EQ(atBuild, QStringList({"ta in place", "Domanda in ta"}));
    AgentController& agent = *container->notifier(agentProvider);
    // Without an id the question is whether any read is under way; with one, it is whether that
    // thread's archive is still to come. So "tb" counts as restoring although nobody has begun to
    // read it.
    EXPECT_FALSE(agent.restoring()) << "no other archive is read meanwhile";
    EXPECT_TRUE(agent.restoring("tb"));
    // Asking for the chat starts the read and returns the transcript at once. The same object is
    // filled later, so the pointer kept here shows the message after the wait.
    const std::shared_ptr<ChatTranscript> opened = agent.chatFor("tb");
    ASSERT_TRUE(waitUntil([&] { return !agent.restoring("tb"); }));
    ASSERT_EQ(opened->size(), 1);
    EXPECT_EQ(opened->messages().front().text, "Domanda in tb");
}

// What the program begins before the credentials are read is what the
// shell builds from: the workspace and the open thread's transcript are not
// read again, and the shown document's PDF, rendered meanwhile, is the one
// its preview and review get (the same bytes, not a second render).
// With a thread open the shell's first view is that thread's chat: the
// new-chat view is neither built nor faded out of.
TEST_F(AppShellTest, TheOpenThreadsChatIsTheFirstViewBuilt)
{
    makeContainer();
    ShellViews views = smallViews();
    QStringList built;
    // The makers are copied out before they are replaced. A wrapper that called views.newChat
    // itself would call itself without end.
    const auto newChat = views.newChat;
    const auto chat = views.chat;
    views.newChat = [&built, newChat](ProviderContainer& c, QWidget* parent) {
        built << QStringLiteral("new");
        return newChat(c, parent);
    };
    views.chat = [&built, chat](ProviderContainer& c, const QString& id, QWidget* parent) {
        built << id;
        return chat(c, id, parent);
    };
    shell = place(new AppShell(*container, nullptr, views));
    ASSERT_TRUE(waitUntil([&] { return shell->isLoaded(); }));
    // Comparing the whole list shows two things at once: the new-chat view was not made, and the
    // chat was made a single time.
    EXPECT_EQ(built, QStringList{"ta"});
    auto* switcher = shell->findChild<ViewSwitcher*>();
    ASSERT_TRUE(switcher);
    EXPECT_FALSE(switcher->isFading());
}

// Runs the preload to its end, keeps hold of its document and PDF, hands it over and then checks
// that the shell's container serves those same objects. Identity is compared throughout, since a
// second read or render would give equal contents.
TEST_F(AppShellTest, TheReadsBegunBeforeTheShellAreTheOnesItTakes)
{
    ChatArchive(std::make_shared<LocalStore>(dataRoot(), storeOptions))
        .write(QStringLiteral("ta"), {ChatCards::say(ChatAuthor::user(), "Domanda in ta", DateTime::now(), "u-ta")}, {});
    makeContainer();
    const QString assetRoot = container->read(assetRootProvider);
    ShellPreload first = testing::awaitTask(preloadShell(dataRoot(), assetRoot, storeOptions));
    ASSERT_TRUE(first.workspace && first.workspace->workspace);
    ASSERT_TRUE(first.chat && first.chat->content);
    EXPECT_EQ(first.chat->threadId, "ta");
    ASSERT_TRUE(first.pdf && first.pdf->document);
    EXPECT_EQ(first.pdf->document->id(), "a") << "the open thread's document";
    // Copied before the preload is moved into the slot below. Copies of a QFuture share one
    // result, so this one still leads to the bytes the preload rendered.
    const QFuture<QByteArray> early = first.pdf->pdf;
    const DocumentPtr shown = first.pdf->document;
    container->read(shellPreloadProvider)->hold(dataRoot(), assetRoot, handedOn(std::move(first)));

    shell = place(new AppShell(*container, nullptr, smallViews()));
    ASSERT_TRUE(waitUntil([&] { return shell->isLoaded(); }));
    // The slot gives its preload out once, so an empty answer here means the shell has taken it.
    // The shell must be loaded before this line, or the test itself would take the preload away.
    EXPECT_FALSE(container->read(shellPreloadProvider)->take(dataRoot(), assetRoot)) << "taken by the shell";
    AgentController& agent = *container->notifier(agentProvider);
    EXPECT_FALSE(agent.restoring("ta"));
    ASSERT_EQ(agent.chatFor("ta")->size(), 1);
    const DocumentPtr inWorkspace = container->read(workspaceProvider)->documents().value(QStringLiteral("a"));
    // Compares pointers and not contents. The early PDF is given for this one document object, so
    // a workspace holding an equal copy would have to render again.
    ASSERT_EQ(inWorkspace, shown) << "the very value that was rendered";
    const QByteArray pdf = testing::awaitTask(container->future(documentPdfBytesProvider(inWorkspace)));
    // Checked before result(), which would otherwise block until the render ends and hide that it
    // was late.
    ASSERT_TRUE(early.isFinished());
    ASSERT_FALSE(pdf.isEmpty());
    // A QByteArray shares its buffer between copies, so equal addresses mean the same render,
    // while equal bytes could come from two.
    EXPECT_EQ(pdf.constData(), early.result().constData()) << "rendered once";
}

// The PDF begun early goes only to the value it was rendered from, with the
// faces it was rendered with; a newer value of that document drops it.
TEST(PdfPreload, IsTakenOnceForTheValueAndTheFacesItWasRenderedWith)
{
    // value and newer share the id "a" but are separate objects, which is what makes one a newer
    // value of the other. other differs in its id.
    const DocumentPtr value = testing::makeDocument(QStringLiteral("a"), QStringLiteral("p"), 1);
    const DocumentPtr newer = testing::makeDocument(QStringLiteral("a"), QStringLiteral("p"), 1);
    const DocumentPtr other = testing::makeDocument(QStringLiteral("b"), QStringLiteral("p"), 1);
    // given holds one answer for each entry of asks, at the same index. The second ask shows what
    // the first left in the slot.
    struct Case {
        const char* what;
        std::vector<std::pair<DocumentPtr, QString>> asks; // in order
        std::vector<bool> given;
    };
    const QString root = QStringLiteral("/assets");
    // In the second row "b" gets nothing and "a" still gets its PDF afterwards. In the third the
    // newer "a" gets nothing and also empties the slot, so the old value then comes away with
    // nothing as well.
    const std::vector<Case> cases = {
        {"its value, once", {{value, root}, {value, root}}, {true, false}},
        {"another document leaves it", {{other, root}, {value, root}}, {false, true}},
        {"a newer value drops it", {{newer, root}, {value, root}}, {false, false}},
        {"other faces drop it", {{value, QStringLiteral("/elsewhere")}, {value, root}}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new slot for each row, since an ask can empty it.
        PdfPreloadSlot slot;
        auto preload = std::make_shared<PdfPreload>();
        preload->assetRoot = root;
        preload->document = value;
        // The future is already finished and its bytes do not matter: the test looks at whether a
        // PDF is given and not at what is in it.
        preload->pdf = QtFuture::makeReadyFuture(QByteArray("%PDF-"));
        slot.put(preload);
        for (std::size_t i = 0; i < c.asks.size(); ++i)
            EXPECT_EQ(slot.takePdf(c.asks[i].first, c.asks[i].second).has_value(), c.given[i]) << "ask " << i;
    }
    EXPECT_FALSE(PdfPreloadSlot().takePdf(value, root)) << "nothing begun";
}

// Follows one width through a drag, a trip to the settings and steps beyond the room. It keeps
// apart the width stored in the UI state and the width the slide shows.
TEST_F(AppShellTest, ThePanelWidthIsStoredAndComesBackWithThePanel)
{
    // Room for a panel up to 1600 - 260 - 420 = 920.
    window->resize(1600, 800);
    openShell();
    settle();
    ASSERT_EQ(shell->panelSlide()->target(), 600);
    ResizeHandle* handle = shell->resizeHandle();
    ASSERT_TRUE(handle->isVisible());
    EXPECT_EQ(handle->width(), ResizeHandle::stripWidth);
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);

    // The pointer as the user drags it, in screen coordinates: the handle
    // moves under it as the panel widens.
    const QPointF start = handle->mapToGlobal(QPointF(2, handle->height() / 2.0));
    // The local position is worked out from the screen position as each event is sent, because the
    // handle has moved since the one before. sendEvent delivers at once, so the expectations after
    // the drag need no wait.
    auto send = [handle](QEvent::Type type, QPointF global) {
        QMouseEvent event(type, handle->mapFromGlobal(global), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, start);
    // Moving left widens the panel. The two moves lie 60 and 100 from the start, so the width goes
    // 600, 660, 700; adding up the distances from the start would give 760.
    send(QEvent::MouseMove, start - QPointF(60, 0));
    send(QEvent::MouseMove, start - QPointF(100, 0));
    send(QEvent::MouseButtonRelease, start - QPointF(100, 0));
    EXPECT_DOUBLE_EQ(ui()->panelWidth(), 700);
    EXPECT_EQ(shell->panelSlide()->target(), 700);
    EXPECT_FALSE(shell->panelSlide()->isSliding()) << "an open panel follows the handle at once";

    // The settings take the panel away; the chat brings it back as wide.
    container->notifier(uiProvider)->show(AppSection::settings);
    // The slide has to end before the view is gone: a panel still sliding out has something to
    // show.
    settle();
    EXPECT_EQ(shell->panelSlide()->target(), 0);
    EXPECT_FALSE(shell->resizeHandle()->isVisible());
    EXPECT_FALSE(shell->panelSlide()->child()) << "the closed panel's view is gone";
    container->notifier(uiProvider)->show(AppSection::chat);
    settle();
    EXPECT_EQ(shell->panelSlide()->target(), 700);
    EXPECT_EQ(shell->panelSlide()->contentWidth(), 700);

    // Past the room the stored width grows while the shown one stays.
    container->notifier(uiProvider)->resizePanel(1000);
    // 700 + 1000 would be 1700, so the stored width stops at 1100, while the shown one is held to
    // the room of 920. The next steps take the stored width to 1000, still above 920, and then to
    // 900, which is when the panel first moves.
    EXPECT_DOUBLE_EQ(ui()->panelWidth(), 1100);
    EXPECT_EQ(shell->panelSlide()->target(), 920);
    container->notifier(uiProvider)->resizePanel(-100);
    EXPECT_EQ(shell->panelSlide()->target(), 920) << "nothing visible until below the shown width";
    container->notifier(uiProvider)->resizePanel(-100);
    EXPECT_EQ(shell->panelSlide()->target(), 900);
    container->notifier(uiProvider)->resizePanel(-2000);
    // However far the step goes, an open panel shows at least 360.
    EXPECT_EQ(shell->panelSlide()->target(), 360);
}

TEST_F(AppShellTest, ANarrowWindowHidesTheSidebarAndWideningSlidesItBack)
{
    openShell();
    settle();
    EXPECT_EQ(shell->sidebarSlide()->target(), 260);
    EXPECT_TRUE(shell->divider()->isVisible());
    window->resize(700, 800);
    settle();
    EXPECT_EQ(shell->sidebarSlide()->target(), 0);
    EXPECT_FALSE(shell->divider()->isVisible());
    // A column that is closed gives up its view, so widening the window has to make the sidebar
    // anew.
    EXPECT_FALSE(shell->sidebarSlide()->child());
    window->resize(760, 800);
    // Waits for the slide to begin before settling. Settling alone would also return at once if
    // the slide had not started, or if the column had simply jumped to its width.
    EXPECT_TRUE(waitUntil([&] { return shell->sidebarSlide()->isSliding(); }, 1000)) << "it slides in";
    settle();
    EXPECT_EQ(shell->sidebarSlide()->shownWidth(), 260);
    EXPECT_TRUE(shell->sidebarSlide()->child());
}

// Below the sidebar's column the chats stay in reach: the header's sidebar
// button stays and opens the sidebar over the main area, which a press on
// the scrim, Escape, a choice or a window wide enough for the column closes.
// The panel's button is never disabled for want of width: where the panel
// has no room beside the chat, it (and its shortcut) brings it over the chat.
TEST_F(AppShellTest, ANarrowWindowOpensTheSidebarOverTheMainAreaAndThePanelButtonStaysAtHand)
{
    // narrow means below the 760 the sidebar's column needs. panelFits says whether the panel has
    // room while the sidebar is open: 900 - 260 - 420 = 220 is under 360, while 1480 leaves 800.
    struct Case {
        int width;
        bool narrow;
        const char* panelTooltip;
        bool panelFits;
    };
    const Case cases[] = {
        {640, true, "Mostra il pannello laterale", false},
        {759, true, "Mostra il pannello laterale", false},
        {760, false, "Mostra il pannello laterale", false},
        {900, false, "Mostra il pannello laterale", false},
        {1480, false, "Nascondi il pannello laterale", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        makeContainer();
        window->resize(c.width, 800);
        // Uses the standard views, because the header with the two buttons and the sidebar itself
        // belong to the application's screens.
        QPointer<AppShell> opened = place(new AppShell(*container));
        shell = opened;
        ASSERT_TRUE(waitUntil([&] { return shell->isLoaded(); }));
        settle();
        auto* header = shell->findChild<ChatHeader*>();
        ASSERT_TRUE(header);
        ToolbarButton* sidebarButton = header->sidebarButton();
        ToolbarButton* panelButton = header->findChild<ToolbarButton*>(QStringLiteral("ChatHeaderPanel"));
        ASSERT_TRUE(panelButton);
        EXPECT_TRUE(panelButton->toolTip().startsWith(QString::fromUtf8(c.panelTooltip))) << panelButton->toolTip().toStdString();
        EXPECT_TRUE(panelButton->isEnabled());
        if (!c.panelFits) {
            // forShortcut returns the action and the second pair of brackets runs it, so the
            // shortcut is tried without key events.
            AppActions(*container).forShortcut(AppShortcut::togglePanel)();
            EXPECT_TRUE(ui()->panelOverlay()) << "the shortcut brings the panel over the chat";
            EXPECT_TRUE(waitUntil([&] { return panelButton->toolTip().startsWith(QStringLiteral("Nascondi il pannello laterale")); }));
            AppActions(*container).forShortcut(AppShortcut::togglePanel)();
            EXPECT_FALSE(ui()->panelOverlay()) << "and takes it away";
            // The overlay is a state of its own: bringing it in and taking it away leaves the
            // choice for the wide window as it was.
            EXPECT_TRUE(ui()->panelOpen());
        }
        EXPECT_EQ(sidebarButton->isVisible(), c.narrow) << "the way to the chats";
        // In these widths the shortcut works the column and must not bring up the drawer, which
        // may not even have been made.
        if (!c.narrow) {
            EXPECT_EQ(shell->sidebarSlide()->target(), 260);
            AppActions(*container).forShortcut(AppShortcut::toggleSidebar)();
            settle();
            EXPECT_EQ(shell->sidebarSlide()->target(), 0) << "the column hides as before";
            EXPECT_FALSE(shell->sidebarDrawer() && shell->sidebarDrawer()->isVisible());
            EXPECT_TRUE(sidebarButton->isVisible());
            // Without the sidebar there is room for the panel from 780 on.
            EXPECT_TRUE(panelButton->isEnabled());
            // The sidebar is closed by now, so the room differs from the case's panelFits: at 900
            // the panel fits (900 - 420 = 480), at 760 it does not (340).
            EXPECT_EQ(ui()->panelFits(), c.width >= AppShell::panelMinRoom);
            delete opened.data();
            continue;
        }
        EXPECT_EQ(shell->sidebarSlide()->target(), 0);
        // Asks for the target width and not the shown one, so it holds as soon as the slide
        // starts. That lets the check after it still see the drawer moving.
        auto drawerOpen = [&] {
            SidebarDrawer* drawer = shell->sidebarDrawer();
            return drawer && drawer->isVisible() && drawer->slide()->target() == AppShell::sidebarWidth;
        };
        // A drawer that was never made counts as gone. One that was must be hidden and have given
        // up its view, so the wait covers the slide out too.
        auto drawerGone = [&] {
            SidebarDrawer* drawer = shell->sidebarDrawer();
            return !drawer || (!drawer->isVisible() && !drawer->slide()->child());
        };
        // Pairs each way in with a way out, so the button and the shortcut are both tried and so
        // are the four ways to close. The lambdas look the drawer up when they run, since it may
        // not exist before the first opening.
        const struct {
            const char* how;
            std::function<void()> open;
            std::function<void()> close;
        } ways[] = {
            {"the button, then Escape", [&] { QTest::mouseClick(sidebarButton, Qt::LeftButton); },
             [&] { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shell->sidebarDrawer(), Qt::Key_Escape); }},
            {"the shortcut, then a press on the scrim", [&] { AppActions(*container).forShortcut(AppShortcut::toggleSidebar)(); },
             [&] { QTest::mouseClick(shell->sidebarDrawer(), Qt::LeftButton, {}, QPoint(c.width - 30, 400)); }},
            {"the button, then a chat chosen", [&] { QTest::mouseClick(sidebarButton, Qt::LeftButton); },
             [&] { AppActions(*container).openChat(QStringLiteral("tb")); }},
            {"the button, then the settings", [&] { QTest::mouseClick(sidebarButton, Qt::LeftButton); },
             [&] { container->notifier(uiProvider)->show(AppSection::settings); }},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.how);
            // The way before may have left the settings showing, and the header button belongs to
            // the chat.
            container->notifier(uiProvider)->show(AppSection::chat);
            settle();
            way.open();
            ASSERT_TRUE(waitUntil(drawerOpen)) << "the sidebar comes in over the main area";
            SidebarDrawer* drawer = shell->sidebarDrawer();
            EXPECT_TRUE(drawer->slide()->isSliding()) << "it slides in";
            ASSERT_TRUE(waitUntil([&] { return !drawer->slide()->isSliding(); }));
            EXPECT_EQ(drawer->geometry(), shell->rect()) << "the scrim covers the shell";
            EXPECT_EQ(drawer->slide()->width(), AppShell::sidebarWidth);
            ASSERT_TRUE(drawer->slide()->child());
            EXPECT_EQ(drawer->slide()->child()->objectName(), "AppSidebar");
            // Escape in the first way goes to the focused widget, so it reaches the drawer because
            // the focus has moved into it.
            EXPECT_TRUE(drawer->isAncestorOf(QApplication::focusWidget())) << "the keyboard is in the sidebar";
            EXPECT_EQ(shell->sidebarSlide()->target(), 0) << "the column stays closed";
            EXPECT_TRUE(ui()->sidebarOpen()) << "the wide window's choice is kept";
            way.close();
            ASSERT_TRUE(waitUntil(drawerGone)) << "it closes";
        }
        // Widening past the column's width closes it and the column takes over.
        container->notifier(uiProvider)->show(AppSection::chat);
        QTest::mouseClick(shell->findChild<ChatHeader*>()->sidebarButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil(drawerOpen));
        // Widening closes the drawer by clearing its flag and not by hiding it for the time being.
        // That is why the return to 640 below leaves it closed.
        window->resize(1480, 800);
        ASSERT_TRUE(waitUntil(drawerGone));
        settle();
        EXPECT_EQ(shell->sidebarSlide()->target(), 260);
        EXPECT_FALSE(ui()->sidebarDrawer());
        window->resize(640, 800);
        settle();
        EXPECT_TRUE(drawerGone()) << "narrow again, it waits to be asked";
        delete opened.data();
    }
}

// The program's first frame is painted while its window is still hidden; Qt
// then sends the resize events it still owes with updates off on each widget
// they are for, and a widget made in such a handler kept that for good. After
// a restart, the open chat's rows are made so: built as the program builds
// the window and painted that way without the engine's own repair, nothing
// keeps its updates off, and the rows come once that paint is over.
TEST_F(AppShellTest, AfterARestartTheHiddenFirstFrameLeavesNoWidgetWithItsUpdatesOff)
{
    // Works in two lives over one data folder: the first container writes a long chat and saves
    // it, the second reads it back as a restarted program would.
    storeGoodKey();
    makeContainer();
    auto chat = container->notifier(agentProvider)->chatFor(QStringLiteral("ta"));
    const DateTime at = DateTime::fromQDateTime(QDateTime(QDate(2025, 3, 12), QTime(10, 30)));
    // Even numbers are questions of the user and odd ones answers of the agent. Thirty messages
    // are enough for the transcript to have rows to build.
    for (int i = 0; i < 30; ++i)
        chat->add(ChatCards::say(i % 2 ? ChatAuthor::agent() : ChatAuthor::user(),
                                 i % 2 ? QStringLiteral("Ecco la risposta %1, con il punto di diritto e i passi.").arg(i)
                                       : QStringLiteral("Domanda %1 sulla pratica").arg(i),
                                 at, QStringLiteral("m%1").arg(i)));
    // Saved before the container is replaced, since the next one knows just what is on disk.
    ASSERT_TRUE(AppActions(*container).saveNow());

    makeContainer();
    // The action keeps a plain pointer. That holds because the container belongs to the fixture,
    // while the widgets are children of a local that is destroyed when the test body ends.
    ProviderContainer* c = container.get();
    FrameActions actions;
    actions.saveNow = [c] { return AppActions(*c).saveNow(); };
    actions.undo = [] {};
    actions.redo = [] {};
    // Never shown, which is the point of the test: render() then has to deal with widgets that
    // still wait for their resize events.
    QWidget hidden;
    hidden.resize(1480, 900);
    auto* layout = new QVBoxLayout(&hidden);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QuilloryApp(*c, new AccessGate(*c), actions));
    ASSERT_TRUE(waitUntil([&] {
        // Looked up on each poll, since the shell may not be there yet when the application has
        // just been built.
        auto* built = hidden.findChild<AppShell*>();
        return built && built->isLoaded();
    }, 20000));
    // Delivers the layout requests still queued, for all receivers, so the widgets have their
    // sizes before the render.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // The engine's first frame: a one-pixel render of the hidden window.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    // The region covers the whole window although the image holds one pixel, so the render visits
    // the widgets across the window.
    hidden.render(&image, QPoint(), QRegion(hidden.rect()));
    QStringList off;
    // Collects the class and the object name of each offender, so a failure says which widgets
    // kept their updates off.
    for (QWidget* w : hidden.findChildren<QWidget*>())
        if (!w->updatesEnabled())
            off << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    EXPECT_TRUE(off.isEmpty()) << off.join(", ").toStdString();

    auto* transcript = hidden.findChild<TranscriptView*>();
    ASSERT_TRUE(transcript);
    ASSERT_TRUE(waitUntil([&] { return transcript->liveRows() > 3; })) << "the rows come after the frame";
    for (TranscriptRow* row : transcript->findChildren<TranscriptRow*>())
        EXPECT_TRUE(row->updatesEnabled());
}

// The view belongs to the thread's id and not to its record: renaming changes the record and keeps
// the view, another id replaces it.
TEST_F(AppShellTest, OpeningAnotherThreadMakesANewChatViewAndTheSameThreadKeepsIt)
{
    openShell();
    QWidget* first = shell->mainSwitcher()->current();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), "ChatStandIn");
    container->notifier(workspaceProvider)->renameThread(QStringLiteral("ta"), QStringLiteral("Altro titolo"));
    EXPECT_EQ(shell->mainSwitcher()->current(), first);
    AppActions(*container).openChat(QStringLiteral("tb"));
    EXPECT_NE(shell->mainSwitcher()->current(), first);
    // The cast relies on smallViews(), which makes the chat view as a line edit holding the
    // thread's id.
    EXPECT_EQ(static_cast<QLineEdit*>(shell->mainSwitcher()->current())->text(), "tb");
    AppActions(*container).newChat(std::nullopt);
    EXPECT_EQ(shell->mainSwitcher()->current()->objectName(), "NewChatStandIn");
    EXPECT_EQ(shell->panelSlide()->target(), 0) << "no panel without an active thread";
}

TEST_F(AppShellTest, TheApplicationsOwnScreensFillTheShellAndFollowTheirThread)
{
    makeContainer();
    shell = place(new AppShell(*container, nullptr, ShellViews::standard()));
    ASSERT_TRUE(waitUntil([&] { return shell->isLoaded(); }));
    settle();
    auto* chat = qobject_cast<ChatView*>(shell->mainSwitcher()->current());
    ASSERT_TRUE(chat) << "the active thread shows its chat";
    EXPECT_EQ(chat->thread()->id(), "ta");
    EXPECT_TRUE(shell->findChild<SidePanel*>()) << "beside it the side panel";
    EXPECT_TRUE(shell->findChild<FileDrop*>()) << "and file drops are taken over the whole row";

    // The same view takes the thread's new record.
    container->notifier(workspaceProvider)->renameThread(QStringLiteral("ta"), QStringLiteral("Altro titolo"));
    // The view stays the same object while both its thread and the title in the header change, so
    // the record is passed into it.
    EXPECT_EQ(shell->mainSwitcher()->current(), chat);
    EXPECT_EQ(chat->thread()->title(), "Altro titolo");
    EXPECT_EQ(chat->header()->titleLabel()->text(), "Altro titolo");

    AppActions(*container).newChat(std::nullopt);
    EXPECT_TRUE(qobject_cast<NewChatView*>(shell->mainSwitcher()->current()));
}

TEST_F(AppShellTest, RegionsMarkTheAreaTheServiceIsTold)
{
    openShell();
    settle();
    // One instance serves the whole process, so an area set earlier stays until something sets
    // another. Each expectation therefore follows a click or a key of its own.
    DesktopCredentials& credentials = DesktopCredentials::instance();
    auto* panel = shell->findChild<QLineEdit*>(QStringLiteral("PanelStandIn"));
    auto* chat = shell->findChild<QLineEdit*>(QStringLiteral("ChatStandIn"));
    ASSERT_TRUE(panel && chat);

    AppActions(*container).openTab(PanelTab::ofKind(PanelTabKind::library));
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(credentials.area(), "library");
    QTest::mouseClick(chat, Qt::LeftButton);
    EXPECT_EQ(credentials.area(), "chat");
    // A value no region uses, so the "chat" found after the key was set by the key and not left
    // from the click before.
    credentials.setArea(QStringLiteral("elsewhere"));
    QTest::keyClicks(chat, QStringLiteral("x"));
    EXPECT_EQ(credentials.area(), "chat");
    EXPECT_TRUE(chat->text().endsWith(QLatin1Char('x'))) << "the key goes on to the view";
    // The region watches the input of its views without being a stop for the keyboard itself.
    EXPECT_EQ(shell->mainRegion()->focusPolicy(), Qt::NoFocus);

    struct Case {
        PanelTab tab;
        const char* area;
    };
    // The log has no area of its own and counts as the chat. Its row stands after the review, so
    // "chat" has to be set by that click and cannot be left over.
    const Case tabs[] = {{PanelTab::ofKind(PanelTabKind::review), "review"},
                         {PanelTab::ofKind(PanelTabKind::log), "chat"},
                         {PanelTab::preview(QStringLiteral("a")), "document"}};
    for (const Case& c : tabs) {
        SCOPED_TRACE(c.area);
        AppActions(*container).openTab(c.tab);
        QTest::mouseClick(panel, Qt::LeftButton);
        EXPECT_EQ(credentials.area(), c.area);
    }
    container->notifier(uiProvider)->show(AppSection::settings);
    QTest::mouseClick(shell->mainSwitcher()->current(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(credentials.area(), "settings");
}

} // namespace
} // namespace quillory
