/*
 * Checks how the workspace saves itself, asks for reviews and carries out its operations on
 * documents, threads and projects. A change assigns a new state and starts a wait of 300 ms,
 * restarted by each later change, after which the index is written. On the fake scheduler the
 * write happens inside advance(); on the system clock a worker does it, so a save can be pending,
 * under way, or both. Reviews follow changed document objects and nothing else. Tests of saving
 * often remove the index first, so that a write shows as the file coming back.
 */
#include "features/document/data/doc_templates.h"
#include "features/document/service/document_operation_exception.h"
#include "features/workspace/active_document_provider.h"
#include "features/workspace/review/document_review_providers.h"
#include "support/await_task.h"
#include "support/held_pool.h"
#include "workspace_fixture.h"

#include <functional>

namespace quillory::testing {
namespace {

using Ops = std::vector<DocOperation>;

// Keeps order and repeats, so a document reviewed twice shows up in a comparison.
QStringList idsOf(const std::vector<DocumentPtr>& documents)
{
    QStringList ids;
    for (const DocumentPtr& d : documents)
        ids.append(d->id());
    return ids;
}

class WorkspaceSave : public WorkspaceFixture {
protected:
    // The store is filled with the sample before the container is built, so an index is on disk
    // from the start.
    void SetUp() override { start(sample(), true); }
};

TEST_F(WorkspaceSave, TheLoadedWorkspaceIsNotRewrittenByItsBuildButItsFirstChangeIsSaved)
{
    // start() has already written an index, so it has to go before a missing write can be seen.
    ASSERT_TRUE(removeIndex());
    scheduler.advance(300);
    EXPECT_TRUE(indexBytes().isEmpty()) << "read as stored: nothing to write";
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    workspace().renameThread("ta", QStringLiteral("Nuovo titolo"));
    // 299 and then 1 pin the wait to 300 ms: a shorter one fails the next check, a longer one the
    // last.
    scheduler.advance(299);
    EXPECT_TRUE(indexBytes().isEmpty());
    scheduler.advance(1);
    EXPECT_FALSE(indexBytes().isEmpty());
}

TEST_F(WorkspaceSave, ABurstOfChangesIsSavedOnce300msAfterTheLast)
{
    scheduler.advance(300);
    ASSERT_TRUE(removeIndex());
    // Five changes 200 ms apart last 1000 ms, well over the wait, so a timer that was not
    // restarted would save in the middle.
    for (int i = 0; i < 5; ++i) {
        workspace().renameThread("ta", QStringLiteral("Titolo %1").arg(i));
        scheduler.advance(200);
        ASSERT_TRUE(indexBytes().isEmpty()) << "saved during the burst, after change " << i;
    }
    // The loop ended 200 ms after the last change, so this makes 299 and the next step 300.
    scheduler.advance(99);
    EXPECT_TRUE(indexBytes().isEmpty());
    scheduler.advance(1);
    EXPECT_TRUE(indexBytes().contains("Titolo 4"));

    // With the file gone, a second save would bring it back within these ten seconds.
    ASSERT_TRUE(removeIndex());
    scheduler.advance(10'000);
    EXPECT_TRUE(indexBytes().isEmpty()) << "a second save followed";
}

TEST_F(WorkspaceSave, FlushSavesAtOnceAndEndsTheWait)
{
    scheduler.advance(300);
    workspace().renameThread("ta", QStringLiteral("Subito"));
    // Makes sure that there is a wait for flush to end.
    ASSERT_TRUE(workspace().savePending());
    workspace().flush();
    EXPECT_TRUE(indexBytes().contains("Subito"));
    EXPECT_FALSE(workspace().savePending());
    // A timer that flush left running would write the file again within the second that follows.
    ASSERT_TRUE(removeIndex());
    scheduler.advance(1000);
    EXPECT_TRUE(indexBytes().isEmpty());
}

TEST_F(WorkspaceSave, AFailingApplyLeavesThePendingSaveAlone)
{
    scheduler.advance(300);
    workspace().renameThread("ta", QStringLiteral("Prima"));
    // 200 ms here and 100 ms after the failures make up the 300. Had a failure restarted the wait,
    // the save would come only at 500.
    scheduler.advance(200);
    EXPECT_THROW(workspace().apply({DeletePage{.pageIndex = 9}}), DocumentOperationException);
    // The operation itself sets nothing; it is the unknown document id that makes this fail.
    EXPECT_THROW(workspace().apply({UpdateMetadata{}}, QStringLiteral("zz")), DocumentOperationException);
    scheduler.advance(100);
    EXPECT_TRUE(indexBytes().contains("Prima")) << "the failures restarted the wait";
}

TEST_F(WorkspaceSave, DisposingTheWorkspaceDropsThePendingSave)
{
    scheduler.advance(300);
    workspace().renameThread("ta", QStringLiteral("Perso"));
    // The scheduler outlives the container, so a timer left behind would still fire below. A
    // change that must survive needs a flush before this point, since disposing does not write a
    // pending save.
    container.reset();
    scheduler.advance(1000);
    EXPECT_FALSE(indexBytes().contains("Perso"));
}

// On the system clock the timed save's files are written by a worker.
class WorkspaceSaveOnWorker : public WorkspaceFixture {
protected:
    void SetUp() override
    {
        // Set before start(), which reads it to choose the scheduler when it builds the container.
        realClock = true;
        start(sample(), true);
        // Lets the workspace come to rest, so that what a test sees pending or under way is its
        // own doing.
        ASSERT_TRUE(waitUntil([&] { return !workspace().savePending() && !workspace().saveUnderWay(); }));
    }

    // Renames ta and waits until its timed save has been handed on.
    void renameAndWaitForTheTimer(const QString& title)
    {
        workspace().renameThread("ta", title);
        ASSERT_TRUE(workspace().savePending());
        // No longer pending means that the timer has fired, not that the file is written;
        // saveUnderWay() tells of that. A failed assertion ends this helper only, and the test
        // goes on.
        ASSERT_TRUE(waitUntil([&] { return !workspace().savePending(); }));
    }

    QString titleOnDisk() const
    {
        // Counts on an index being there and on ta being the first thread, as in the sample.
        const Json index = json::parse(indexBytes());
        return json::toQString(index["threads"][0]["title"].get<std::string>());
    }
};

TEST_F(WorkspaceSaveOnWorker, AChangeDuringASaveUnderWayIsSavedAfterIt)
{
    {
        // While this lives the worker cannot write, so the save stays under way for the whole
        // block; the wait after the block needs it released.
        HeldPool held(backgroundPool());
        renameAndWaitForTheTimer(QStringLiteral("Primo"));
        EXPECT_TRUE(workspace().saveUnderWay());
        // The second timer fires while the first save is still held. This change must be kept for
        // a further save and not be dropped because one is running.
        renameAndWaitForTheTimer(QStringLiteral("Secondo"));
        EXPECT_TRUE(workspace().saveUnderWay());
        EXPECT_EQ(titleOnDisk(), QStringLiteral("A")) << "written on the interface thread";
    }
    // Still under way until the follow-up save is done as well, or the disk could show "Primo"
    // here.
    ASSERT_TRUE(waitUntil([&] { return !workspace().saveUnderWay(); }));
    EXPECT_EQ(titleOnDisk(), QStringLiteral("Secondo"));
    EXPECT_FALSE(store->hasUnsavedWrites());
}

TEST_F(WorkspaceSaveOnWorker, FlushDuringASaveUnderWayLeavesTheNewestOnDisk)
{
    {
        HeldPool held(backgroundPool());
        renameAndWaitForTheTimer(QStringLiteral("Primo"));
        // Not waited for, so flush meets both an older save under way and a newer one pending.
        workspace().renameThread("ta", QStringLiteral("Secondo"));
        // False means that flush did not finish in 100 ms with the pool held. It has finished by
        // the next check, though, as the newest title is on disk.
        EXPECT_FALSE(held.ranWithoutThePool([&] { workspace().flush(); }, std::chrono::milliseconds(100)))
            << "the save under way is waited for";
        EXPECT_EQ(titleOnDisk(), QStringLiteral("Secondo"));
        EXPECT_FALSE(workspace().saveUnderWay());
        EXPECT_FALSE(workspace().savePending());
    }
    // Longer than the 300 ms wait, so a timer that flush failed to stop would have fired.
    spinFor(400); // neither the worker's word nor a timer writes anything older
    EXPECT_EQ(titleOnDisk(), QStringLiteral("Secondo"));
}

TEST_F(WorkspaceSaveOnWorker, TheWorkspaceDisposedDuringASaveUnderWayLeavesItsFileWhole)
{
    HeldPool held(backgroundPool());
    renameAndWaitForTheTimer(QStringLiteral("Ultimo"));
    // A save already under way is finished before the workspace goes, unlike a pending one, which
    // is dropped.
    EXPECT_FALSE(held.ranWithoutThePool([&] { container.reset(); }, std::chrono::milliseconds(100)))
        << "the save under way is waited for";
    // Read through a second store on the same folder, so the answer comes from the files and not
    // from what the first store holds in memory.
    EXPECT_TRUE(LocalStore(store->root()).readWorkspace()) << "the index is whole";
    EXPECT_EQ(titleOnDisk(), QStringLiteral("Ultimo"));
    spinFor(100); // the worker's word arrives for a workspace that is gone
}

TEST_F(WorkspaceSaveOnWorker, AWriteFailureOfATimedSaveIsStillReported)
{
    // A folder where the index's temporary file goes makes its write fail.
    ASSERT_TRUE(QDir().mkpath(QDir(store->root()).filePath(LocalStore::workspaceName + QStringLiteral(".tmp/inner"))));
    renameAndWaitForTheTimer(QStringLiteral("Mai"));
    ASSERT_TRUE(waitUntil([&] { return !workspace().saveUnderWay(); }));
    // Asserted first, as the next line calls through the value.
    ASSERT_TRUE(store->notices().value());
    EXPECT_TRUE(store->notices().value()->isA<SaveFailedNotice>());
    // The store still knows that a write is owed, while the earlier index with the title "A" stays
    // readable.
    EXPECT_TRUE(store->hasUnsavedWrites());
    EXPECT_EQ(titleOnDisk(), QStringLiteral("A"));
}

// Operations given an id the workspace does not hold. Each leaves the very
// same state; those that assign it again restart the pending save.
struct UnknownId {
    const char* what;
    std::function<void(WorkspaceNotifier&)> action;
    bool assignsAgain;
};

TEST_F(WorkspaceSave, UnknownIdsLeaveTheVeryStateObject)
{
    const std::vector<UnknownId> cases = {
        {"duplicate", [](WorkspaceNotifier& w) { w.duplicate("zz"); }, false},
        {"restore", [](WorkspaceNotifier& w) { w.restore(makeDocument("zz", "p1"), "x"); }, false},
        {"selectThread", [](WorkspaceNotifier& w) { w.selectThread(QStringLiteral("zz")); }, true},
        {"touchThread", [](WorkspaceNotifier& w) { w.touchThread("zz"); }, true},
        {"renameThread", [](WorkspaceNotifier& w) { w.renameThread("zz", "Nuovo"); }, true},
        {"openTab", [](WorkspaceNotifier& w) { w.openTab(PanelTab::ofKind(PanelTabKind::log), QStringLiteral("zz")); }, true},
    };
    for (const UnknownId& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs out the save that the case before may have left, so savePending() below speaks of
        // this case alone.
        scheduler.advance(1000);
        const WorkspaceStatePtr before = state();
        c.action(workspace());
        // Compares pointers: listeners have no new object to react to, even where the save is
        // restarted.
        EXPECT_EQ(state(), before);
        EXPECT_EQ(workspace().savePending(), c.assignsAgain);
    }
}

TEST_F(WorkspaceSave, TabOperationsWithoutAnActiveThreadDoNothing)
{
    workspace().selectThread(std::nullopt);
    // Deselecting is a change with a save of its own, which has to be over before the last check
    // can mean anything.
    scheduler.advance(1000);
    const WorkspaceStatePtr before = state();
    workspace().openTab(PanelTab::ofKind(PanelTabKind::library));
    workspace().closeTab(PanelTab::preview("a"));
    workspace().activateTab(PanelTab::preview("a"));
    EXPECT_EQ(workspace().undo(), std::nullopt);
    EXPECT_EQ(workspace().redo(), std::nullopt);
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(workspace().savePending());
}

class WorkspaceReviews : public WorkspaceFixture {
protected:
    void SetUp() override { start(); }
};

// After each step, the documents a review was asked for, in order.
struct ReviewStep {
    const char* what;
    std::function<void(WorkspaceNotifier&)> action;
    // Empty where the step leaves every remaining document object as it was.
    QStringList reviewedIds;
};

TEST_F(WorkspaceReviews, AReviewIsAskedForExactlyTheDocumentsWhoseObjectChanged)
{
    EXPECT_EQ(idsOf(reviewed), QStringList()) << "a load is not a change: what is shown asks for its review";
    // The steps share one workspace. Undo and redo put another version in place and so ask for a
    // review, while switching threads, opening a tab, renaming or deleting does not. Adding d
    // brings its preview to the front of tb, so the undo step first activates b's tab to act on b.
    const std::vector<ReviewStep> steps = {
        {"edit a", [](WorkspaceNotifier& w) { w.apply({UpdateMetadata{.title = QStringLiteral("A1")}}); }, {"a"}},
        {"edit b by id", [](WorkspaceNotifier& w) { w.apply({UpdateMetadata{.title = QStringLiteral("B1")}}, QStringLiteral("b")); }, {"b"}},
        {"select another thread", [](WorkspaceNotifier& w) { w.selectThread(QStringLiteral("tb")); }, {}},
        {"open a tab", [](WorkspaceNotifier& w) { w.openTab(PanelTab::ofKind(PanelTabKind::log)); }, {}},
        {"add a document", [](WorkspaceNotifier& w) { w.addDocument(makeDocument("d", "p1")); }, {"d"}},
        {"undo on b", [](WorkspaceNotifier& w) { w.activateTab(PanelTab::preview("b")); w.undo(); }, {"b"}},
        {"redo on b", [](WorkspaceNotifier& w) { w.redo(); }, {"b"}},
        {"delete c", [](WorkspaceNotifier& w) { w.deleteDocument("c"); }, {}},
        {"rename a thread", [](WorkspaceNotifier& w) { w.renameThread("ta", "Altro"); }, {}},
    };
    for (const ReviewStep& step : steps) {
        SCOPED_TRACE(step.what);
        // Emptied before each step, so that reviews of earlier steps do not count for this one.
        reviewed.clear();
        const WorkspaceStatePtr before = state();
        step.action(workspace());
        EXPECT_EQ(idsOf(reviewed), step.reviewedIds);
        for (const DocumentPtr& d : reviewed)
            EXPECT_EQ(d, doc(d->id())) << "the review is of the version now in place";
    }
    // Gathered over all steps. The deleted c is not in it, nor is any document whose thread merely
    // changed.
    EXPECT_EQ(workspace().changedSinceLoad(), (QSet<QString>{"a", "b", "d"}));
}

TEST(WorkspaceReviewFamily, EachNewVersionStartsItsReviewOnTheReviewFamily)
{
    // Declared before the container and so destroyed after it, because the fake review below
    // writes into it.
    std::vector<DocumentPtr> started;
    FakeScheduler scheduler;
    // Built by hand because the fixture replaces the review request with a recorder. Here the
    // request is left as it is, and only the review it leads to is a fake.
    ProviderContainer container({.overrides = {localStoreProvider.overrideWithValue(nullptr),
                                               firstRunWorkspaceProvider.overrideWithValue(WorkspaceFixture::sample()),
                                               documentReviewProvider.overrideWith(
                                                   [&started](Ref, DocumentPtr d) -> Task<DocumentReview> {
                                                       // Notes the version and finishes at once with an
                                                       // empty review, so no pool or timer is involved.
                                                       started.push_back(d);
                                                       co_return DocumentReview{};
                                                   })},
                                 .scheduler = &scheduler});
    auto workspace = container.notifier(workspaceProvider);
    EXPECT_TRUE(started.empty()) << "the documents as read";
    workspace->apply({UpdateMetadata{.title = QStringLiteral("A1")}});
    // Exactly one review for one edit; the size is asserted because front() needs an entry.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started.front(), container.read(workspaceProvider)->documents().value("a"));
}

TEST_F(WorkspaceReviews, TheActiveDocumentProviderTellsOfEveryNewVersionAndSwitch)
{
    std::vector<DocumentPtr> seen;
    Subscription sub = container->listen(activeDocumentProvider,
                                         [&](const DocumentPtr*, const DocumentPtr& d) { seen.push_back(d); });
    // Changes the thread but not its document, so the listener hears nothing. The empty list also
    // shows that listening does not report the value already there.
    workspace().renameThread("ta", "Solo il titolo");
    EXPECT_TRUE(seen.empty());
    workspace().apply({UpdateMetadata{.title = QStringLiteral("A1")}});
    workspace().selectThread(QStringLiteral("tn"));
    workspace().selectThread(QStringLiteral("tb"));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], doc("a"));
    // A thread without a document is told of as null, so listeners must be ready for it.
    EXPECT_EQ(seen[1], nullptr);
    EXPECT_EQ(seen[2], doc("b"));
}

class WorkspaceOperations : public WorkspaceFixture {
protected:
    void SetUp() override { start(); }
};

TEST_F(WorkspaceOperations, AddDocumentFilesItAndOpensItsPreview)
{
    // An empty project id takes the thread's project, without a thread the first one.
    workspace().addDocument(makeDocument("d", ""), QStringLiteral("tn"));
    EXPECT_EQ(doc("d")->projectId(), QStringLiteral("p2"));
    EXPECT_EQ(thread("tn")->documentId(), QStringLiteral("d"));
    EXPECT_EQ(thread("tn")->activeTab(), PanelTab::preview("d"));
    EXPECT_EQ(state()->historyOf("d"), DocHistory::empty());

    // With no thread to ask, the first project p1 is taken, and the document is added without
    // being opened anywhere.
    workspace().selectThread(std::nullopt);
    const DocumentPtr own = makeDocument("e", "p2");
    workspace().addDocument(makeDocument("f", ""));
    workspace().addDocument(own);
    EXPECT_EQ(doc("f")->projectId(), QStringLiteral("p1"));
    // A new object is needed only to fill in a missing project, so this one is stored as the same
    // pointer.
    EXPECT_EQ(doc("e"), own) << "a document already filed is kept as given";
    EXPECT_EQ(state()->documents().entries().back().first, QStringLiteral("e"));

    // An unknown thread does not fall back to the active one.
    workspace().selectThread(QStringLiteral("ta"));
    // Kept to show that g is stored while no thread is changed to open it.
    const ThreadMap threads = state()->threads();
    workspace().addDocument(makeDocument("g", "p1"), QStringLiteral("zz"));
    EXPECT_TRUE(doc("g"));
    EXPECT_EQ(state()->threads().entries(), threads.entries());
}

TEST_F(WorkspaceOperations, DuplicateMarksTheTitleAndKeepsEverythingButTheId)
{
    // The title is put into the JSON before parsing, so the original has it from the start and
    // needs no edit that would move its update time.
    const DocumentPtr original = QuillDocument::fromJson([] {
        Json j = documentJson("k", "p2", 2);
        j["metadata"]["title"] = "Contratto";
        return j;
    }());
    workspace().addDocument(original, QStringLiteral("tn"));
    // tb belongs to p1 and the original to p2, so the checks below can tell whether the copy takes
    // its project from the thread or from the original.
    workspace().selectThread(QStringLiteral("tb"));
    workspace().duplicate("k");

    const DocumentPtr copy = state()->activeDocument();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id(), QStringLiteral("k"));
    // The length of a UUID written without braces.
    EXPECT_EQ(copy->id().size(), 36);
    EXPECT_EQ(copy->metadata().title(), QStringLiteral("Contratto (copia)"));
    EXPECT_EQ(copy->projectId(), QStringLiteral("p2"));
    EXPECT_EQ(copy->metadata().updatedAt(), original->metadata().updatedAt());
    ASSERT_EQ(copy->pages().size(), original->pages().size());
    // Page and block ids are carried over, so they identify something only together with the
    // document id.
    EXPECT_EQ(copy->pages()[1]->id(), original->pages()[1]->id());
    EXPECT_EQ(copy->pages()[1]->blocks()[0]->id(), original->pages()[1]->blocks()[0]->id());
}

TEST_F(WorkspaceOperations, DeleteDocumentIsForgottenByEveryThread)
{
    // Gives a second thread a preview of a, so that the deletion has to clean up more than the
    // active thread.
    workspace().openTab(PanelTab::preview("a"), QStringLiteral("tn"));
    workspace().openTab(PanelTab::ofKind(PanelTabKind::library), QStringLiteral("tn"));
    // Gives a a history, without which the check that it is gone would prove nothing.
    workspace().apply({UpdateMetadata{.title = QStringLiteral("A1")}});
    workspace().deleteDocument("a");

    EXPECT_FALSE(state()->documents().contains("a"));
    EXPECT_FALSE(state()->histories().contains("a"));
    for (const char* id : {"ta", "tn"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(thread(id)->documentId(), std::nullopt);
        EXPECT_FALSE(thread(id)->tabs().contains(PanelTab::preview("a")));
    }
    // Other tabs survive. ta had only the preview of a, so it is left without an active tab.
    EXPECT_EQ(thread("tn")->tabs(), QList<PanelTab>{PanelTab::ofKind(PanelTabKind::library)});
    EXPECT_EQ(thread("ta")->activeTab(), std::nullopt);
}

TEST_F(WorkspaceOperations, ThreadsAreCreatedRenamedTouchedAndDeleted)
{
    ManualClock clock(1'800'000'000'000'000);
    // In place before the thread is created, so that its times come from the manual clock.
    ScopedClock scoped(clock);

    const ChatThreadPtr created = workspace().createThread("p2", std::nullopt, QStringLiteral("c"));
    EXPECT_EQ(state()->activeThreadId(), created->id());
    EXPECT_EQ(created->title(), QStringLiteral("Nuova conversazione"));
    EXPECT_EQ(created->tabs(), QList<PanelTab>{PanelTab::preview("c")});
    EXPECT_EQ(state()->activeDocument(), doc("c"));
    EXPECT_EQ(state()->threads().entries().back().second, created);

    // A title of spaces only is ignored, and any other is trimmed before it is stored.
    workspace().renameThread(created->id(), "   ");
    EXPECT_EQ(thread(created->id())->title(), QStringLiteral("Nuova conversazione"));
    workspace().renameThread(created->id(), "  Ricorso  ");
    EXPECT_EQ(thread(created->id())->title(), QStringLiteral("Ricorso"));
    EXPECT_EQ(thread(created->id())->updatedAt(), created->updatedAt());

    // Moves the time on, so that touching tn makes it newer than the thread just created;
    // threadsIn() lists the newest first.
    clock.advanceMillis(5);
    workspace().touchThread("tn");
    EXPECT_EQ(state()->threadsIn("p2").front()->id(), QStringLiteral("tn"));
    EXPECT_EQ(thread("tn")->updatedAt().microsSinceEpoch(), clock.nowMicros());

    // Deleting a thread that is not active leaves the selection alone. Deleting the active one, as
    // below, selects none and does not move on to a neighbour.
    workspace().deleteThread("tb");
    EXPECT_EQ(state()->activeThreadId(), created->id());
    workspace().deleteThread(created->id());
    EXPECT_EQ(state()->activeThreadId(), std::nullopt);
    EXPECT_TRUE(doc("c")) << "a thread's documents stay";
}

TEST_F(WorkspaceOperations, ProjectsTakeThePaletteInTurn)
{
    // A blank name gets the default one, and others are trimmed. This project follows the two of
    // the sample, so it is the one at index 2 below.
    EXPECT_EQ(workspace().createProject("  ")->name(), QStringLiteral("Progetto senza nome"));
    for (int i = 0; i < 3; ++i) // with the two of the sample, the next is the seventh
        workspace().createProject(QStringLiteral("P%1").arg(i));
    const ProjectPtr seventh = workspace().createProject("  Settimo ");
    EXPECT_EQ(seventh->name(), QStringLiteral("Settimo"));
    EXPECT_EQ(seventh->color(), 0xFF4A7CFFu);
    EXPECT_EQ(state()->projects()[2]->color(), 0xFFF59E0Bu);
    EXPECT_EQ(state()->projects()[2]->description(), QString());
    EXPECT_EQ(state()->projects().back(), seventh);
}

TEST_F(WorkspaceOperations, ATemplateDocumentGoesIntoTheActiveThreadsProject)
{
    // tn belongs to p2, which is not the first project, so the result shows that the thread
    // decided.
    workspace().selectThread(QStringLiteral("tn"));
    const DocumentPtr created = workspace().createFromTemplate(docTemplates().front());
    EXPECT_EQ(created->projectId(), QStringLiteral("p2"));
    EXPECT_EQ(state()->activeDocument(), created);

    // Without a thread the document falls to the first project and is stored without being shown.
    workspace().selectThread(std::nullopt);
    const DocumentPtr loose = workspace().createFromTemplate(docTemplates().front());
    EXPECT_EQ(loose->projectId(), QStringLiteral("p1"));
    EXPECT_EQ(doc(loose->id()), loose);
}

} // namespace
} // namespace quillory::testing
