/*
 * Drives the application's commands the way menus, shortcuts and dialogs do and checks the
 * workspace, view state, notices, exports and saved files that result. The fixture puts a
 * container behind a shown window; begin must run first, since restart and the dialog helpers use
 * the window and messenger it creates. Table tests write the state as lines of facts, replace the
 * lines a command should change and compare the whole, so an unexpected side effect fails as well.
 * A second fixture swaps the fake chat sessions for the agent controller and a local service
 * double.
 */
#include "ui/app_actions/app_actions.h"

#include "../tivex/src/tivex.h"
#include "core/platform/debug_output.h"
#include "core/state/app_exception.h"
#include "features/workspace/review/review_turn_notifier.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "support/await_task.h"
#include "ui/app_actions/app_action_ports.h"
#include "ui/common/app_messenger.h"
#include "ui/app_actions/composer_focus.h"
#include "ui/app_actions/confirm_delete_dialog.h"
#include "ui/app_actions/template_picker.h"
#include "ui/common/template_tile.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/data/http_agent_client.h"
#include "features/agent/session/agent_controller.h"
#include "l10n/l10n_provider.h"
#include "support/agent_service_routes.h"
#include "support/memory_vault.h"
#include "support/service_double.h"
#include "workspace/workspace_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace quillory {
namespace {

using testing::awaitTask;
using testing::waitUntil;

// Records calls and does nothing else. A chat deleted through it therefore stays in the workspace,
// and the deletion test relies on this to ask for the same thread twice.
class FakeSessions final : public ChatSessions {
public:
    void flush() override { ++flushes; }
    void deleteChat(const QString& threadId) override { deleted << threadId; }
    int flushes = 0;
    QStringList deleted;
};

// The sample workspace (thread ta bound to document a and active, tb bound
// to b, tn without a document) in a real container, a window attached as
// the navigator with a messenger on it, fake chat sessions and an export
// that answers what the test says.
class AppActionsFixture : public testing::WorkspaceFixture {
protected:
    // Without more overrides the chat sessions are the fake ones; with them,
    // the application's own agent controller.
    void begin(bool withStore = false, std::vector<Override> more = {})
    {
        // The export is replaced in either case, so a test that exports never opens a file dialog
        // and can read the requested ids from exported.
        std::vector<Override> overrides{
            documentExportProvider.overrideWithValue([this](DocumentPtr doc) { return exportNow(doc); })};
        if (more.empty())
            overrides.push_back(chatSessionsProvider.overrideWithValue(sessions));
        overrides.insert(overrides.end(), more.begin(), more.end());
        start({}, withStore, overrides);
        host = std::make_unique<QWidget>();
        host->resize(1000, 800);
        // The window owns the messenger as its Qt parent, so the raw pointer is valid as long as
        // host lives and must not be deleted separately.
        messenger = new AppMessenger(host.get());
        messengerKey().attach(messenger);
        navigatorKey().attach(host.get());
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    // A fresh container over the same window, the notice hidden.
    void restart(std::vector<Override> more = {})
    {
        // The messenger belongs to the window and survives the change of container; a notice left
        // from the previous case would otherwise turn up in the next facts.
        messenger->hideNotice();
        std::vector<Override> overrides{
            chatSessionsProvider.overrideWithValue(sessions),
            documentExportProvider.overrideWithValue([this](DocumentPtr doc) { return exportNow(doc); })};
        overrides.insert(overrides.end(), more.begin(), more.end());
        start({}, false, overrides);
    }

    QStringList facts();

    // A fresh container in a state that every command moves away from: panel
    // closed, edit mode, the settings showing.
    void restartAwayFromEveryCommand()
    {
        restart();
        auto view = container->notifier(uiProvider);
        // The toggle is relative: it closes the panel because a fresh container starts with it
        // open. Calling this without the restart before it could open the panel instead.
        view->togglePanel();
        view->setEditorMode(EditorMode::edit);
        view->show(AppSection::settings);
    }

    // The facts as they are now with the lines of `changed` in place of those
    // of their keys (a line's key runs to its first '=' or space); a key no
    // fact has fails the test.
    void factsWith(const QStringList& changed, QStringList* expected)
    {
        *expected = facts();
        for (const QString& line : changed) {
            // For "ta tabs=preview:a bound=a" the cut at '=' leaves "ta tabs" and the cut at the
            // space leaves "ta"; "panel=open" gives "panel". A whole thread line is thus replaced
            // at once, tabs and binding together.
            const QString key = line.section(u'=', 0, 0).section(u' ', 0, 0);
            const auto at = std::find_if(expected->begin(), expected->end(), [&](const QString& f) {
                return f.section(u'=', 0, 0).section(u' ', 0, 0) == key;
            });
            // ASSERT macros need a function returning void, which is why the result goes out
            // through a pointer. Callers wrap the call in ASSERT_NO_FATAL_FAILURE, because a
            // failure here ends this helper but not the test.
            ASSERT_NE(at, expected->end()) << key.toStdString();
            *at = line;
        }
    }

    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so neither key is left pointing at the
        // window or the messenger once they are gone.
        messengerKey().attach(nullptr);
        navigatorKey().attach(nullptr);
    }

    Task<std::optional<QString>> exportNow(DocumentPtr doc)
    {
        // Noted before the failure is looked at, so a refused export still shows up as requested.
        // A set exportFailure wins over exportPath, and with neither set the answer is empty, as
        // for a cancelled dialog.
        exported << doc->id();
        if (exportFailure)
            throw AppException(*exportFailure);
        co_return exportPath;
    }

    AppActions actions() { return AppActions(*container); }
    UiStatePtr ui() { return container->read(uiProvider); }
    std::optional<QString> notice() { return messenger->currentNotice(); }

    // Polls, because the command that opens the dialog is still pending while the test looks for
    // it. Hidden dialogs are skipped, so one left over from an earlier round under the same name
    // is not taken for the new one. The result is null if none appears in time, and callers assert
    // on it.
    template<typename D>
    D* openDialog(const char* name)
    {
        D* found = nullptr;
        waitUntil([&] {
            for (D* d : host->findChildren<D*>(QString::fromLatin1(name)))
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    std::shared_ptr<FakeSessions> sessions = std::make_shared<FakeSessions>();
    std::unique_ptr<QWidget> host;
    AppMessenger* messenger = nullptr;
    QStringList exported;
    // Empty means that the user cancelled the export.
    std::optional<QString> exportPath;
    std::optional<QString> exportFailure;
};

// What the commands change, as one line per fact.
QStringList AppActionsFixture::facts()
{
    const WorkspaceStatePtr ws = state();
    const UiStatePtr view = ui();
    const ChatThreadPtr active = ws->activeThread();
    QStringList out;
    out << QStringLiteral("thread=") + (active ? active->id() : QStringLiteral("none"));
    // The thread without a document is not listed, so a change to tn would not show in the facts.
    for (const QString& id : {QStringLiteral("ta"), QStringLiteral("tb")}) {
        const ChatThreadPtr t = thread(id);
        if (!t) {
            out << id + QStringLiteral(" gone");
            continue;
        }
        // The active tab is marked with a star: ta with the preview of a and an active library tab
        // reads "ta tabs=preview:a,*library bound=a". With no tabs left the list is empty, but the
        // binding is still printed.
        QStringList tabs;
        for (const PanelTab& tab : t->tabs())
            tabs << (t->activeTab() == tab ? QStringLiteral("*") : QString()) + tab.toString();
        out << id + QStringLiteral(" tabs=") + tabs.join(u',') + QStringLiteral(" bound=")
                   + t->documentId().value_or(QStringLiteral("none"));
    }
    out << QStringLiteral("mode=") + (view->editorMode() == EditorMode::edit ? "edit" : "preview")
        << QStringLiteral("panel=") + (view->panelOpen() ? "open" : "closed")
        << QStringLiteral("sidebar=") + (view->sidebarOpen() ? "open" : "closed")
        << QStringLiteral("zoom=") + QString::number(container->read(viewerProvider)->zoom())
        << QStringLiteral("section=") + (view->section() == AppSection::chat ? "chat" : "settings")
        << QStringLiteral("newChatProject=") + view->newChatProjectId().value_or(QStringLiteral("none"))
        << QStringLiteral("review=") + container->read(reviewTurnProvider).value_or(QStringLiteral("none"))
        << QStringLiteral("notice=") + notice().value_or(QStringLiteral("none"));
    return out;
}

TEST_F(AppActionsFixture, EachCommandChangesTheWorkspaceAndTheViewAsItSays)
{
    struct Case {
        const char* what;
        std::function<void(AppActions)> run;
        // The facts that differ from the starting ones, by key.
        QStringList changed;
    };
    const SourceReference ref{.name = "perizia.pdf", .page = 4, .last = std::nullopt, .quote = "il danno",
                              .sourceHash = QString(64, 'a')};
    // The facts start with edit mode, a closed panel and the settings section. A command that sets
    // edit mode therefore lists no mode line, and an empty list says that nothing moved, the
    // notice included. Some entries hold rules worth keeping: closing the last tab leaves the
    // thread bound to its document, a source opened in another thread leaves the panel closed, and
    // an unknown chat still leads back to the chat section.
    const Case cases[] = {
        {"openTab library", [](AppActions a) { a.openTab(PanelTab::ofKind(PanelTabKind::library)); },
         {"ta tabs=preview:a,*library bound=a", "panel=open"}},
        {"openDocument keeps the editor mode", [](AppActions a) { a.openDocument(QStringLiteral("b")); },
         {"ta tabs=preview:a,*preview:b bound=b", "panel=open"}},
        {"setMode edit", [](AppActions a) { a.setMode(EditorMode::edit); },
         {"ta tabs=*preview:a bound=a", "panel=open"}},
        {"setMode preview", [](AppActions a) { a.setMode(EditorMode::preview); },
         {"ta tabs=*preview:a bound=a", "mode=preview", "panel=open"}},
        {"showPage", [](AppActions a) { a.showPage(QStringLiteral("b"), 2); },
         {"ta tabs=preview:a,*preview:b bound=b", "mode=preview", "panel=open"}},
        {"openReview with a turn", [](AppActions a) { a.openReview(QStringLiteral("turn-3")); },
         {"ta tabs=preview:a,*review bound=a", "panel=open", "review=turn-3"}},
        {"closeActiveTab", [](AppActions a) { a.closeActiveTab(); }, {"ta tabs= bound=a"}},
        {"showSource in another thread", [ref](AppActions a) { a.showSource(QStringLiteral("tb"), ref); },
         {"tb tabs=preview:b,*source:perizia.pdf bound=b"}},
        {"openChat", [](AppActions a) { a.openChat(QStringLiteral("tb")); }, {"thread=tb", "section=chat"}},
        {"openChat of an unknown thread", [](AppActions a) { a.openChat(QStringLiteral("nope")); },
         {"section=chat"}},
        {"newChat in a project", [](AppActions a) { a.newChat(QStringLiteral("p2")); },
         {"thread=none", "section=chat", "newChatProject=p2"}},
        {"undo with nothing to undo", [](AppActions a) { a.undo(); }, {}},
        {"redo with nothing to redo", [](AppActions a) { a.redo(); }, {}},
    };
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own container, so the cases do not depend on their order.
        restartAwayFromEveryCommand();
        QStringList expected;
        // The expected facts are derived from the current ones and must be taken before the
        // command runs.
        ASSERT_NO_FATAL_FAILURE(factsWith(c.changed, &expected));
        c.run(actions());
        EXPECT_EQ(facts().join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
}

TEST_F(AppActionsFixture, UndoAndRedoNameTheStepInTheNoticeAndSayNothingWithoutOne)
{
    begin();
    actions().undo();
    EXPECT_FALSE(notice()) << "nothing to undo, no notice";
    // Restoring a three-page version of a as a labelled step gives undo something to revert: the
    // document goes back to its two pages, and redo brings the three again.
    workspace().restore(testing::makeDocument("a", "p1", 3), QStringLiteral("Sposta blocco"));
    actions().undo();
    EXPECT_EQ(notice(), "Annullato: Sposta blocco");
    EXPECT_EQ(doc("a")->pages().size(), 2);
    actions().redo();
    EXPECT_EQ(notice(), "Ripristinato: Sposta blocco");
    EXPECT_EQ(doc("a")->pages().size(), 3);
    // The notice of the successful redo is still showing; without hiding it, the last check could
    // not tell silence from an old message.
    messenger->hideNotice();
    actions().redo();
    EXPECT_FALSE(notice());
}

TEST_F(AppActionsFixture, ExportTellsTheOutcomeAndNeverPassesAFailureOn)
{
    begin();
    struct Case {
        const char* what;
        std::optional<QString> path;
        std::optional<QString> failure;
        std::optional<QString> notice;
        QStringList debug;
    };
    // The user reads a general text, while the actual cause, "review pending", goes to the debug
    // output alone. The third case checks both sides.
    const QString failed = QStringLiteral("Esportazione non riuscita: Si è verificato un errore imprevisto. Riprova; se "
                                          "si ripete, copia il registro delle attività per l’assistenza.");
    const Case cases[] = {
        {"written", QStringLiteral("/tmp/Contratto a.pdf"), {}, QStringLiteral("Esportato in /tmp/Contratto a.pdf"), {}},
        {"dialog cancelled", {}, {}, {}, {}},
        {"refused", {}, QStringLiteral("review pending"), failed, {"Quillory export: review pending"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messenger->hideNotice();
        exported.clear();
        exportPath = c.path;
        exportFailure = c.failure;
        // The capture lives in the inner block, so it ends before the assertions and collects just
        // the lines written during the export.
        QStringList debug;
        {
            ScopedDebugCapture capture([&](const QString& line) { debug << line; });
            awaitTask(actions().export_());
        }
        // Holds in the failing case too, since the fake notes the id before it throws.
        EXPECT_EQ(exported, QStringList{"a"});
        EXPECT_EQ(notice(), c.notice);
        EXPECT_EQ(debug, c.debug);
    }
}

TEST_F(AppActionsFixture, ExportWithoutAnActiveDocumentAsksToOpenOne)
{
    begin();
    // The thread tn is active but bound to no document, which differs from having no active
    // thread.
    container->notifier(uiProvider)->openThread(QStringLiteral("tn"));
    awaitTask(actions().export_());
    EXPECT_EQ(notice(), "Apri un documento per esportarlo.");
    EXPECT_TRUE(exported.isEmpty());
    awaitTask(actions().exportDocument(QStringLiteral("missing")));
    EXPECT_TRUE(exported.isEmpty()) << "an unknown document is not exported";
}

TEST(AppActionsExportTest, ExportsThroughTheExportServiceOfTheToolsByDefault)
{
    QStringList exported;
    // Uses no fixture, so the document export provider keeps its default and is seen to pass the
    // document on to the export of the tools.
    ProviderContainer container({.overrides = {toolExportProvider.overrideWithValue(
                                     [&](DocumentPtr doc) -> Task<std::optional<QString>> {
                                         // This lambda is itself a coroutine with a capture. Its
                                         // body reaches the capture through the closure object, so
                                         // the closure has to live until the task has finished.
                                         exported << doc->id();
                                         co_return std::nullopt;
                                     })}});
    const DocumentExport exporter = container.read(documentExportProvider);
    ASSERT_TRUE(exporter);
    EXPECT_FALSE(awaitTask(exporter(testing::makeDocument("a", "p1"))));
    EXPECT_EQ(exported, QStringList{"a"});
}

TEST_F(AppActionsFixture, SaveNowFlushesEverythingAndAnswersWhetherTheStoreIsClean)
{
    begin();
    // With no local store there is nothing that could fail to be written, so the answer is true;
    // the chat sessions are flushed all the same.
    EXPECT_TRUE(actions().saveNow()) << "no local store";
    EXPECT_EQ(sessions->flushes, 1);
}

TEST_F(AppActionsFixture, SaveNowAnswersFalseWhileAWriteIsHeldBack)
{
    begin(true);
    // The rename leaves a save pending. Finding the new title in the index right after saveNow
    // shows that the call wrote it without waiting for a timer.
    workspace().renameThread(QStringLiteral("ta"), QStringLiteral("Nuovo titolo"));
    EXPECT_TRUE(actions().saveNow());
    EXPECT_TRUE(indexBytes().contains("Nuovo titolo")) << "the pending save ran now";
    // The data folder replaced by a file: the next write cannot land.
    const QString root = store->root();
    ASSERT_TRUE(QDir(root).removeRecursively());
    // A regular file at the path of the data folder makes every path below it impossible to
    // create, so the next write fails without any change to permissions.
    QFile blocker(root);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    workspace().renameThread(QStringLiteral("ta"), QStringLiteral("Altro titolo"));
    EXPECT_FALSE(actions().saveNow());
    // The sessions were flushed on both calls, also on the one whose store write failed.
    EXPECT_EQ(sessions->flushes, 2);
}

TEST_F(AppActionsFixture, PanelActionsWithoutAnActiveThreadChangeNothing)
{
    begin();
    container->notifier(uiProvider)->newChat();
    // The snapshots are compared as pointers, so a command that publishes an equal but new state
    // counts as a change.
    const WorkspaceStatePtr before = state();
    const UiStatePtr uiBefore = ui();
    const ViewerStatePtr viewerBefore = container->read(viewerProvider);
    actions().showPage(QStringLiteral("a"), 2);
    actions().openTab(PanelTab::ofKind(PanelTabKind::library));
    actions().openDocument(QStringLiteral("b"));
    actions().setMode(EditorMode::edit);
    actions().closeActiveTab();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(ui(), uiBefore);
    EXPECT_EQ(container->read(viewerProvider), viewerBefore);
    // The viewer also keeps a state per document. None for a means that showPage did not store
    // page 2 for later use.
    EXPECT_EQ(container->notifier(viewerProvider)->savedState(QStringLiteral("a")), nullptr);

    // This one command has an effect without a thread: the chosen turn is kept apart from the
    // workspace, which stays the same snapshot.
    actions().openReview(QStringLiteral("turn-7"));
    EXPECT_EQ(container->read(reviewTurnProvider), QStringLiteral("turn-7")) << "the turn is recorded all the same";
    EXPECT_EQ(state(), before);
}

TEST_F(AppActionsFixture, ShowPageOpensThePreviewOnThatPageInPreviewModeWithThePanel)
{
    begin();
    // Mode and panel are first moved away from what showPage sets; otherwise the checks below
    // would hold even if it set neither.
    container->notifier(uiProvider)->setEditorMode(EditorMode::edit);
    container->notifier(uiProvider)->togglePanel();
    actions().showPage(QStringLiteral("b"), 2);
    const ChatThreadPtr ta = thread(QStringLiteral("ta"));
    EXPECT_EQ(ta->activeTab(), PanelTab::preview(QStringLiteral("b")));
    EXPECT_EQ(ta->documentId(), QStringLiteral("b"));
    EXPECT_EQ(ui()->editorMode(), EditorMode::preview);
    EXPECT_TRUE(ui()->panelOpen());
    const ViewerStatePtr viewer = container->read(viewerProvider);
    // The page may be in the live viewer state or still in the state saved for b, depending on
    // whether the viewer has already switched documents. Either place counts.
    const bool onPage = viewer->page() == 2
                        || (container->notifier(viewerProvider)->savedState(QStringLiteral("b"))
                            && container->notifier(viewerProvider)->savedState(QStringLiteral("b"))->page() == 2);
    EXPECT_TRUE(onPage);
}

TEST_F(AppActionsFixture, SourceOpensInItsOwnThreadAndShowsThePanelOnlyForTheActiveOne)
{
    begin();
    container->notifier(uiProvider)->togglePanel();
    SourceReference ref{.name = "perizia.pdf", .page = 4, .last = std::nullopt, .quote = "il danno", .sourceHash = QString(64, 'a')};
    actions().showSource(QStringLiteral("tb"), ref);
    const ChatThreadPtr tb = thread(QStringLiteral("tb"));
    ASSERT_TRUE(tb->activeTab());
    EXPECT_EQ(tb->activeTab()->kind, PanelTabKind::source);
    // For a source tab the document id field carries the name of the file, and the hash of the
    // reference goes into sourceId.
    EXPECT_EQ(tb->activeTab()->documentId, QStringLiteral("perizia.pdf"));
    EXPECT_EQ(tb->activeTab()->sourcePage, 4);
    EXPECT_EQ(tb->activeTab()->sourceQuote, "il danno");
    EXPECT_EQ(tb->activeTab()->sourceId, QString(64, 'a'));
    EXPECT_FALSE(ui()->panelOpen()) << "tb is not the active thread";
    // The same reference in the active thread does open the panel, so the difference lies in the
    // thread and not in the source.
    actions().showSource(QStringLiteral("ta"), ref);
    EXPECT_TRUE(ui()->panelOpen());
    const WorkspaceStatePtr before = state();
    actions().showSource(QStringLiteral("nope"), ref);
    EXPECT_EQ(state(), before);
}

TEST_F(AppActionsFixture, TemplateWithoutAnActiveThreadGoesToANewThreadOfTheFirstProject)
{
    begin();
    // Leaves no active thread, so the command has to create one, and no project is chosen, so it
    // falls back to the first.
    container->notifier(uiProvider)->newChat();
    container->notifier(uiProvider)->setEditorMode(EditorMode::edit);
    const DocTemplate& tpl = docTemplates().front();
    actions().createFromTemplate(tpl);
    const ChatThreadPtr active = state()->activeThread();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->projectId(), "p1");
    EXPECT_EQ(active->title(), tpl.title);
    const DocumentPtr created = state()->activeDocument();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->projectId(), "p1");
    EXPECT_EQ(ui()->section(), AppSection::chat);
    EXPECT_EQ(ui()->editorMode(), EditorMode::preview);
    // The expected text takes its title from the created document rather than from the template.
    EXPECT_EQ(notice(), QStringLiteral("Creato «") + created->metadata().title() + QStringLiteral("»"));

    // A chosen new-chat project wins over the first one.
    container->notifier(uiProvider)->newChat(QStringLiteral("p2"));
    actions().createFromTemplate(tpl);
    // The project has to reach both the new thread and its document, or the two would belong to
    // different projects.
    EXPECT_EQ(state()->activeThread()->projectId(), "p2");
    EXPECT_EQ(state()->activeDocument()->projectId(), "p2");
}

TEST_F(AppActionsFixture, NewDocumentCreatesTheTemplateChosenInThePicker)
{
    begin();
    const int before = int(state()->documents().size());
    // The task stays pending while the picker is open. The test drives the dialog from outside and
    // waits for the task only after making a choice; waiting earlier would block on a dialog
    // nobody answers.
    auto task = actions().newDocument();
    auto* picker = openDialog<TemplatePicker>("TemplatePicker");
    ASSERT_TRUE(picker);
    // Any tile would do, as the checks count documents and do not look at which template was used.
    QTest::mouseClick(picker->findChildren<TemplateTile*>("TemplateTile").at(2), Qt::LeftButton);
    awaitTask(std::move(task));
    EXPECT_EQ(int(state()->documents().size()), before + 1);
    // The new document takes over the binding of the active thread, which was bound to a.
    EXPECT_EQ(thread(QStringLiteral("ta"))->documentId(), state()->activeDocument()->id());

    auto cancelled = actions().newDocument();
    picker = openDialog<TemplatePicker>("TemplatePicker");
    ASSERT_TRUE(picker);
    picker->reject();
    awaitTask(std::move(cancelled));
    EXPECT_EQ(int(state()->documents().size()), before + 1);

    // Without a navigator there is no window for the picker, so the task must finish without any
    // input from the test.
    navigatorKey().attach(nullptr);
    awaitTask(actions().newDocument());
    EXPECT_EQ(int(state()->documents().size()), before + 1) << "no navigator, no picker";
}

TEST_F(AppActionsFixture, DeletionsHappenOnlyAfterTheConfirmation)
{
    begin();
    // The order matters: the cancelled round must come first and leave b in place, so that the
    // confirmed round still has a document to delete.
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        messenger->hideNotice();
        auto task = actions().deleteDocument(QStringLiteral("b"));
        auto* dialog = openDialog<ConfirmDeleteDialog>("ConfirmDeleteDialog");
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Eliminare «Contratto b»?");
        QTest::mouseClick(confirm ? dialog->deleteButton() : dialog->cancelButton(), Qt::LeftButton);
        awaitTask(std::move(task));
        // Compares "is gone" with "was confirmed", so one line covers both rounds.
        EXPECT_EQ(doc(QStringLiteral("b")) == nullptr, confirm);
        EXPECT_EQ(notice(), confirm ? std::optional<QString>("Eliminato «Contratto b»") : std::nullopt);
    }
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        auto task = actions().deleteChat(QStringLiteral("tb"));
        auto* dialog = openDialog<ConfirmDeleteDialog>("ConfirmDeleteDialog");
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Eliminare «B»?");
        // The cancelled round leaves through Escape here, whereas the document dialog above is
        // left through its cancel button, so both ways out are covered.
        if (confirm)
            QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        awaitTask(std::move(task));
        // The list builds up over the rounds, which works because the cancelled one runs first and
        // must leave it empty.
        EXPECT_EQ(sessions->deleted, confirm ? QStringList{"tb"} : QStringList{});
    }
    // Unknown ids ask nothing.
    awaitTask(actions().deleteChat(QStringLiteral("nope")));
    // No dialog is driven here: if either call opened one, its task would stay pending. The count
    // remains at the one deletion confirmed above.
    awaitTask(actions().deleteDocument(QStringLiteral("nope")));
    EXPECT_EQ(sessions->deleted.size(), 1);
}

TEST_F(AppActionsFixture, ToggleThemeNeedsTheNavigator)
{
    begin();
    const ThemeMode before = ui()->preferences().themeMode;
    // The theme command needs the navigator's window, and without it the stored preference must
    // stay as it was.
    navigatorKey().attach(nullptr);
    actions().toggleTheme();
    EXPECT_EQ(ui()->preferences().themeMode, before);
    navigatorKey().attach(host.get());
    actions().toggleTheme();
    // The new preference is the opposite of the brightness shown, not of the stored mode, so
    // toggling makes a visible difference even when the mode follows the system. The value is read
    // after the toggle and relies on the controller still holding the brightness the command
    // started from.
    const Brightness shown = ThemeController::instance().current().brightness;
    EXPECT_EQ(ui()->preferences().themeMode, shown == Brightness::dark ? ThemeMode::light : ThemeMode::dark);
}

TEST_F(AppActionsFixture, ShortcutsRunTheirActionsAndTheElsewhereBoundOnesHaveNone)
{
    begin();
    for (AppShortcut s : AppShortcut::values()) {
        // These three are handled elsewhere, so forShortcut answers with an empty function for
        // them. Code that runs a shortcut has to test for that before calling it.
        const bool none = s == AppShortcut::stopAgent || s == AppShortcut::undo || s == AppShortcut::redo;
        EXPECT_EQ(actions().forShortcut(s) == nullptr, none) << s.name().toStdString();
    }
    // The shortcuts run one after another on the same container, so each check builds on the step
    // before: the library tab opens over the preview of a, and closing it makes that preview
    // active again.
    actions().forShortcut(AppShortcut::libraryTab)();
    EXPECT_EQ(thread(QStringLiteral("ta"))->activeTab(), PanelTab::ofKind(PanelTabKind::library));
    actions().forShortcut(AppShortcut::closeTab)();
    EXPECT_EQ(thread(QStringLiteral("ta"))->activeTab(), PanelTab::preview(QStringLiteral("a")));
    actions().forShortcut(AppShortcut::edit)();
    EXPECT_EQ(ui()->editorMode(), EditorMode::edit);
    actions().forShortcut(AppShortcut::zoomIn)();
    EXPECT_GT(container->read(viewerProvider)->zoom(), 1.0);
    actions().forShortcut(AppShortcut::zoomReset)();
    EXPECT_EQ(container->read(viewerProvider)->zoom(), 1.0);
    const bool sidebar = ui()->sidebarOpen();
    actions().forShortcut(AppShortcut::toggleSidebar)();
    EXPECT_EQ(ui()->sidebarOpen(), !sidebar);
    actions().forShortcut(AppShortcut::reviewTab)();
    EXPECT_EQ(thread(QStringLiteral("ta"))->activeTab(), PanelTab::ofKind(PanelTabKind::review));
    // The shortcut opens the review tab without naming a turn, and so leaves none recorded.
    EXPECT_EQ(container->read(reviewTurnProvider), std::nullopt);

    // The spy must exist before the shortcut runs, or an early signal would be missed. The wait
    // further down succeeds only for a signal that arrives during it, so a request sent at once,
    // inside the command, would fail the test.
    QSignalSpy focus(&ComposerFocus::instance(), &ComposerFocus::requested);
    actions().forShortcut(AppShortcut::newChat)();
    EXPECT_FALSE(state()->activeThread());
    EXPECT_EQ(ui()->newChatProjectId(), "p1") << "the active thread's project";
    EXPECT_TRUE(focus.wait(1000)) << "the composer is asked for the focus after the next frame";
}

TEST_F(AppActionsFixture, ChordsOfTheShortcutMapRunTheirActionsOnlyWithTheirExactModifiers)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // Qt marks keys of the numeric pad with this modifier, which makes Ctrl with numpad 1 a
    // different chord from Ctrl 1. Zoom accepts the pad keys because those chords are listed
    // separately.
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool fromField;
        QStringList changed;
    };
    // An empty list means that the chord must do nothing. One extra modifier is enough for that,
    // as in Ctrl Shift T. Ctrl 2 lists just the panel because edit mode is already on, and the
    // zoom starts at 1, so one step gives 1.25 or 0.75.
    const Case cases[] = {
        {"Ctrl T", Qt::Key_T, ctrl, false, {"ta tabs=preview:a,*library bound=a", "panel=open"}},
        {"Ctrl T typed in a text field", Qt::Key_T, ctrl, true, {"ta tabs=preview:a,*library bound=a", "panel=open"}},
        {"Ctrl Alt T", Qt::Key_T, ctrl | Qt::AltModifier, false, {}},
        {"Ctrl T with the Windows key", Qt::Key_T, ctrl | Qt::MetaModifier, false, {}},
        {"Ctrl Shift T", Qt::Key_T, ctrl | Qt::ShiftModifier, false, {}},
        {"Ctrl Backquote", Qt::Key_QuoteLeft, ctrl, false, {"ta tabs=preview:a,*log bound=a", "panel=open"}},
        {"Ctrl R", Qt::Key_R, ctrl, false, {"ta tabs=preview:a,*review bound=a", "panel=open"}},
        {"Ctrl W", Qt::Key_W, ctrl, false, {"ta tabs= bound=a"}},
        {"Ctrl 1", Qt::Key_1, ctrl, false, {"mode=preview", "panel=open"}},
        {"Ctrl 2", Qt::Key_2, ctrl, false, {"panel=open"}},
        {"Ctrl Numpad 1 is not Ctrl 1", Qt::Key_1, ctrl | pad, false, {}},
        {"Ctrl B", Qt::Key_B, ctrl, true, {"sidebar=closed"}},
        {"Ctrl J", Qt::Key_J, ctrl, false, {"panel=open"}},
        {"Ctrl N starts a chat in the active thread's project", Qt::Key_N, ctrl, false,
         {"thread=none", "section=chat", "newChatProject=p1"}},
        {"Ctrl Equal", Qt::Key_Equal, ctrl, false, {"zoom=1.25"}},
        {"Ctrl plus-sign key", Qt::Key_Plus, ctrl, false, {"zoom=1.25"}},
        {"Ctrl Numpad Add", Qt::Key_Plus, ctrl | pad, false, {"zoom=1.25"}},
        {"Ctrl Minus", Qt::Key_Minus, ctrl, false, {"zoom=0.75"}},
        {"Ctrl Numpad Subtract", Qt::Key_Minus, ctrl | pad, false, {"zoom=0.75"}},
        {"Esc is the chat view's own", Qt::Key_Escape, Qt::NoModifier, false, {}},
        {"Ctrl Z is the frame's own", Qt::Key_Z, ctrl, false, {}},
        {"Ctrl Y is the frame's own", Qt::Key_Y, ctrl, false, {}},
    };
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restartAwayFromEveryCommand();
        auto* content = new QWidget;
        auto* field = new QLineEdit(content);
        field->setText(QStringLiteral("bozza"));
        auto* button = new QPushButton(QStringLiteral("x"), content);
        button->move(0, 40);
        // The root widget is rebuilt in each round from the actions of the current container, and
        // the unique pointer removes it from the window at the end of the round, so shortcuts of
        // an earlier container cannot answer a later key.
        auto root = std::make_unique<tivex::Tivex>(content, actions().shortcutMap(), actions().contextMenuItems(),
                                                   host.get());
        root->resize(host->size());
        root->show();
        // The key goes to the widget with the focus. The text field is there to show that a chord
        // still reaches the shortcuts while the user is typing.
        QWidget* target = c.fromField ? static_cast<QWidget*>(field) : button;
        target->setFocus();
        QStringList expected;
        ASSERT_NO_FATAL_FAILURE(factsWith(c.changed, &expected));
        QTest::keyClick(target, c.key, c.mods);
        EXPECT_EQ(facts().join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        // Checked for the button cases too, where the field is merely a bystander.
        EXPECT_EQ(field->text(), QStringLiteral("bozza")) << "a chord types nothing into the field";
    }
}

TEST_F(AppActionsFixture, ShortcutMapHoldsEveryChordOfEveryShortcutWithACallback)
{
    begin();
    const tivex::ShortcutMap map = actions().shortcutMap();
    QStringList chords;
    for (const auto& [sequence, callback] : map) {
        EXPECT_TRUE(callback);
        chords << sequence.toString(QKeySequence::PortableText);
    }
    // The map has an order of its own, so both lists are sorted before they are compared. They are
    // lists and not sets: two shortcuts sharing a chord would give one entry more on the expected
    // side and fail.
    chords.sort();
    // Built from the shortcuts themselves: each one that has an action contributes all its chords,
    // so a new shortcut is covered here without a change, while the fixed count below has to be
    // adjusted.
    QStringList expected;
    for (AppShortcut s : AppShortcut::values())
        if (actions().forShortcut(s))
            for (ShortcutChord chord : s.activators())
                expected << sequenceOf(chord).toString(QKeySequence::PortableText);
    expected.sort();
    EXPECT_EQ(chords, expected);
    // The sum is 21: one chord for each of the 18 shortcuts, two more for zoom in and one more for
    // zoom out.
    EXPECT_EQ(map.size(), std::size_t(18 + 2 + 1)) << "18 shortcuts, zoom in with three chords, zoom out with two";
    for (const char* elsewhere : {"Esc", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Y"})
        EXPECT_FALSE(map.count(QKeySequence::fromString(QString::fromLatin1(elsewhere)))) << elsewhere;
}

TEST_F(AppActionsFixture, ExportChordExportsTheActiveDocument)
{
    begin();
    auto* child = new QPushButton("x");
    auto root = std::make_unique<tivex::Tivex>(child, actions().shortcutMap(), actions().contextMenuItems(), host.get());
    root->resize(host->size());
    root->show();
    QTest::keyClick(child, Qt::Key_E, Qt::ControlModifier);
    // The command runs as a task, so the test polls for the request instead of expecting it right
    // after the key press.
    EXPECT_TRUE(waitUntil([&] { return exported == QStringList{"a"}; }));
}

TEST_F(AppActionsFixture, WindowMenuRowsFollowTheActionsInOrder)
{
    begin();
    const auto rows = actions().contextMenuItems();
    QStringList labels;
    for (const auto& row : rows)
        labels << (row.type == tivex::TivContextMenuType::divider ? QStringLiteral("-") : row.label);
    EXPECT_EQ(labels, (QStringList{"Nuova conversazione", "Nuovo documento", "Esporta PDF", "-", "Rivedi le modifiche",
                                   "Diagnostica", "Tema chiaro o scuro"}));
    // Dividers must have no icon and the other rows must have one, so a row of either kind put
    // together wrongly is caught.
    for (const auto& row : rows)
        EXPECT_EQ(row.icon.has_value(), row.type != tivex::TivContextMenuType::divider);
    // The positions count the divider at index 3, so "Diagnostica" is row 5 and "Rivedi le
    // modifiche" is row 4. A row inserted above them shifts both.
    rows[5].onTap();
    EXPECT_EQ(thread(QStringLiteral("ta"))->activeTab(), PanelTab::ofKind(PanelTabKind::log));
    rows[4].onTap();
    EXPECT_EQ(thread(QStringLiteral("ta"))->activeTab(), PanelTab::ofKind(PanelTabKind::review));
}

// The chat sessions of the application itself: the agent controller of the
// container, talking to the service double.
class RealSessionsFixture : public AppActionsFixture {
protected:
    void beginReal()
    {
        // The service has to listen before its base URL goes into the client configuration, and
        // the credentials are initialized and saved before the client is given a reference to
        // them.
        ASSERT_TRUE(service.listen());
        installAgentRoutes(service);
        credentials = std::make_unique<DesktopCredentials>(std::make_shared<testing::MemoryVault>());
        awaitTask(credentials->initialize());
        awaitTask(credentials->save(QStringLiteral("jlv_key"), true, true));
        auto client = std::make_shared<HttpAgentClient>(AgentServerConfig(service.baseUrl(), QStringLiteral("jlv_key")),
            *credentials, []() -> const AppLocalizations& { return currentL10n(); });
        // Passing an override is what makes begin leave out the fake sessions, so the agent
        // controller answers. The store is switched on because these tests look at chat files on
        // disk.
        begin(true, {agentClientProvider.overrideWithValue(std::shared_ptr<AgentClient>(client))});
    }

    QString chatFile(const QString& id) const { return store->pathOf(LocalStore::chatName(id)); }

    testing::ServiceDouble service;
    std::unique_ptr<DesktopCredentials> credentials;
};

TEST_F(RealSessionsFixture, ConfirmedChatDeletionRemovesTheThreadItsArchiveAndItsCaseFile)
{
    beginReal();
    // An archive with no messages is enough to put a file on disk. The assertion after it makes
    // sure there is something to remove, since a missing file would pass the later check for
    // nothing.
    ChatArchive(store).write(QStringLiteral("tb"), {}, {});
    ASSERT_TRUE(QFile::exists(chatFile(QStringLiteral("tb"))));
    auto task = actions().deleteChat(QStringLiteral("tb"));
    auto* dialog = openDialog<ConfirmDeleteDialog>("ConfirmDeleteDialog");
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
    awaitTask(std::move(task));
    EXPECT_EQ(thread(QStringLiteral("tb")), nullptr);
    EXPECT_FALSE(QFile::exists(chatFile(QStringLiteral("tb"))));
    // The request to the service may arrive after the command's task has finished, so the recorded
    // requests are polled until the right one is found.
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& r : service.requests())
            if (r.method == "DELETE" && r.path == "/v1/sessions/tb/attachments")
                return true;
        return false;
    })) << "the case file is deleted on the service";
    // The deletion must not reach beyond the confirmed thread.
    EXPECT_NE(thread(QStringLiteral("ta")), nullptr);
}

TEST_F(RealSessionsFixture, SaveNowWritesThePendingChatOfEveryThread)
{
    beginReal();
    AgentController& agent = *container->notifier(agentProvider);
    agent.chatFor(QStringLiteral("ta"))->add(ChatMessage{.text = QStringLiteral("Ciao"), .author = ChatAuthor::user(),
                                                         .createdAt = DateTime::now(), .props = Json{{"id", "m1"}},
                                                         .isError = false, .errorText = {}});
    // Proves that the message is still unsaved at this point; otherwise finding it on disk later
    // would say nothing about saveNow.
    ASSERT_TRUE(agent.savePending(QStringLiteral("ta")));
    EXPECT_TRUE(actions().saveNow());
    EXPECT_FALSE(agent.savePending(QStringLiteral("ta")));
    // Read back through a separate archive object on the same store, so the message comes from
    // what was saved and not from the controller's memory.
    const std::optional<ChatArchiveContent> saved = ChatArchive(store).read(QStringLiteral("ta"));
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->messages.size(), 1u);
    EXPECT_EQ(saved->messages.front().text, "Ciao");
}

} // namespace
} // namespace quillory
