/*
 * Checks how WorkspaceRepository turns a workspace into an index file plus one file per document,
 * and back. Tests save through a repository and inspect the data folder directly, or write files
 * by hand and inspect what a load builds from them. The fixture keeps one LocalStore for the whole
 * test while repositories come and go, so a new repository stands for a restart, and notices and
 * unsaved writes stay readable on the store. Changes are detected by object identity, so tests
 * reuse a document object to mean unchanged and build a new one to mean changed. Background saves
 * are made predictable by occupying the worker pool until the test has looked at the state in
 * between.
 */
#include "store_fixture.h"
#include "workspace_builders.h"

#include "features/workspace/workspace_repository.h"
#include "support/await_task.h"
#include "support/held_pool.h"

#include <QDirIterator>

namespace quillory::testing {
namespace {

// Not valid JSON, so a stamped file cannot be mistaken for one that a save produced. It also means
// stamped files cannot be loaded again.
const QByteArray kStamp = "stamp";

// Holds the store apart from the repositories, because several tests drop or replace a repository
// and then still ask the store for its notices and pending writes.
class Repository : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The base SetUp has to run before this. The store arrives with a single owner and becomes
        // shared here, since each repository takes its own share of it.
        shared = std::shared_ptr<LocalStore>(makeStore());
    }

    // Gives a new repository over the same store at each call. It has no record of earlier saves,
    // so a test that needs that record must keep the repository in a variable.
    std::unique_ptr<WorkspaceRepository> repository() { return std::make_unique<WorkspaceRepository>(shared); }

    // Builds new document objects at each call. Two calls give equal content but different
    // identities, so saving a second sample() through the same repository counts as a change to
    // its documents.
    StoredWorkspace sample()
    {
        StoredWorkspace w;
        // p1 sets every field and p2 leaves out description and colour, so the exact index text in
        // the first test covers both given and default values.
        w.projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"), QStringLiteral("Clienti"), 0xFF10B981),
                      std::make_shared<const Project>(QStringLiteral("p2"), QStringLiteral("Interno"))};
        w.documents = {{QStringLiteral("d1"), makeDocument(QStringLiteral("d1"), QStringLiteral("p1"), 2)},
                       {QStringLiteral("d2"), makeDocument(QStringLiteral("d2"), QStringLiteral("p2"))}};
        w.threads = {{QStringLiteral("t1"), makeThread(QStringLiteral("t1"), QStringLiteral("p1"), QStringLiteral("Bozza"), QStringLiteral("d1"))},
                     {QStringLiteral("t2"), makeThread(QStringLiteral("t2"), QStringLiteral("p2"))}};
        w.activeThreadId = QStringLiteral("t1");
        return w;
    }

    // Replaces every stored document file and the index with a marker, so
    // that a later save shows which files it wrote.
    void stampAll()
    {
        QDirIterator it(path(QStringLiteral("documents")), QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            // A failed ASSERT returns from this helper only. The calling test goes on with some
            // files unstamped and then fails in its own checks.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(kStamp);
        }
        put(QStringLiteral("workspace.json"), kStamp);
    }

    // Lists the files that no longer hold the stamp: documents first, the index last, whatever the
    // order of writing. A deleted file does not show up here, so tests of deletion ask has() as
    // well.
    QStringList written() const
    {
        QStringList names;
        for (const QString& name : namesIn(QStringLiteral("documents")))
            if (bytesOf(QStringLiteral("documents/") + name) != kStamp)
                names.append(QStringLiteral("documents/") + name);
        // The existence check keeps a missing index from being counted as a written one.
        if (has(QStringLiteral("workspace.json")) && bytesOf(QStringLiteral("workspace.json")) != kStamp)
            names.append(QStringLiteral("workspace.json"));
        return names;
    }

    // Parses the file itself and not through a repository, so the checks see what is on disk
    // without the lenient reading that a load applies.
    Json indexOnDisk() const { return json::parse(bytesOf(QStringLiteral("workspace.json"))); }

    std::shared_ptr<LocalStore> shared;
};

TEST_F(Repository, SavesAndLoadsTheWorkspaceInItsOrder)
{
    const StoredWorkspace original = sample();
    repository()->save(original);

    // Pins the exact text, including the order of members. Colours are stored as decimal numbers:
    // 0xFF10B981 becomes 4279286145, and p2's default 0xFF4A7CFF becomes 4283071743. The thread
    // entries come from toJson, so for them only place and order are checked here.
    EXPECT_EQ(json::dump(indexOnDisk()),
              "{\"version\":1,\"projects\":[{\"id\":\"p1\",\"name\":\"Studio\",\"description\":\"Clienti\",\"color\":4279286145},"
              "{\"id\":\"p2\",\"name\":\"Interno\",\"description\":\"\",\"color\":4283071743}],"
              "\"threads\":[" + json::dump(original.threads[0].second->toJson()) + "," + json::dump(original.threads[1].second->toJson()) + "],"
              "\"documents\":[\"d1\",\"d2\"],\"activeThreadId\":\"t1\"}");
    EXPECT_EQ(bytesOf(QStringLiteral("documents/d1.json")), LocalStore::encode(original.documents[0].second->toJson()));

    // A second repository has to get everything from disk, since the first one's record of saved
    // objects is gone.
    auto again = repository();
    const StoredWorkspacePtr loaded = again->load();
    ASSERT_TRUE(loaded);
    // Loaded objects are new ones, so the comparison goes through their JSON text and not through
    // pointers.
    EXPECT_EQ(WorkspaceRepository::toJson(*loaded).dump(), WorkspaceRepository::toJson(original).dump());
    ASSERT_EQ(loaded->documents.size(), 2);
    EXPECT_EQ(loaded->documents[0].second->toJson().dump(), original.documents[0].second->toJson().dump());
    // Loading fills the record of saved documents too. Without it the first save after a start
    // would have nothing to compare with.
    EXPECT_EQ(again->savedDocuments().size(), 2);
    EXPECT_EQ(shared->notices().value(), nullptr);
}

// One repository serves all the rounds, because each save is compared with the one before it.
// Stamping before each round limits written() to what that round wrote.
TEST_F(Repository, WritesOnlyDocumentsWhoseObjectChangedAndTheIndexWhenAnythingChanged)
{
    auto repo = repository();
    StoredWorkspace w = sample();
    repo->save(w);

    stampAll();
    // The same w still holds the same document objects, which is what makes this a save without
    // changes.
    repo->save(w);
    EXPECT_EQ(written(), QStringList{}) << "no change: nothing, not even the index";

    stampAll();
    w.activeThreadId = QStringLiteral("t2");
    repo->save(w);
    EXPECT_EQ(written(), QStringList{QStringLiteral("workspace.json")}) << "only the index changed";

    stampAll();
    // Same content, new object: identity decides, so it is written.
    w = withDocument(w, makeDocument(QStringLiteral("d2"), QStringLiteral("p2")));
    repo->save(w);
    // The index lists documents by id and d2 was listed before, yet the index is written again: a
    // changed document is enough for that.
    EXPECT_EQ(written(), (QStringList{QStringLiteral("documents/d2.json"), QStringLiteral("workspace.json")}));

    stampAll();
    w = withoutDocument(w, QStringLiteral("d1"));
    repo->save(w);
    // written() cannot show a deletion, so the missing file is checked on its own.
    EXPECT_FALSE(has(QStringLiteral("documents/d1.json"))) << "a removed document's file goes at the next save";
    EXPECT_EQ(written(), QStringList{QStringLiteral("workspace.json")});
    EXPECT_EQ(indexOnDisk()["documents"], Json::array({"d2"}));
}

TEST_F(Repository, TheFirstSaveAfterLoadingWritesNothingUnchanged)
{
    repository()->save(sample());
    stampAll();
    auto repo = repository();
    // The stamped files no longer read: restore them through a fresh save first.
    QDir(path(QStringLiteral("documents"))).removeRecursively();
    // Only the documents folder was removed, so workspace.json still holds the stamp. This save
    // replaces it as well, since a new repository has no earlier save to compare with.
    repository()->save(sample());
    const StoredWorkspacePtr loaded = repo->load();
    ASSERT_TRUE(loaded);
    // Stamping after the load leaves the loaded objects as they were. If the save below took them
    // for changed, their files would lose the stamp.
    stampAll();
    repo->save(*loaded);
    EXPECT_EQ(written(), QStringList{});
    StoredWorkspace next = *loaded;
    next.activeThreadId = QStringLiteral("t2");
    repo->save(next);
    EXPECT_EQ(written(), QStringList{QStringLiteral("workspace.json")});
}

// Documents have to be written before the index that lists them. If the index went first, a failed
// document write would leave it naming a file that does not exist.
TEST_F(Repository, AFailedDocumentWriteLeavesTheIndexAloneAndIsRetried)
{
    auto repo = repository();
    const StoredWorkspace first = sample();
    repo->save(first);
    // The index is compared by its bytes from before the failed save, so even a rewrite with other
    // content in the same place would be noticed.
    const QByteArray indexBefore = bytesOf(QStringLiteral("workspace.json"));

    StoredWorkspace next = withDocument(first, makeDocument(QStringLiteral("d3"), QStringLiteral("p1")));
    // A folder where the temporary file goes makes the write fail.
    put(QStringLiteral("documents/d3.json.tmp/inner"), "x");
    // d1 and d2 are the same objects as in the first save, so d3 is the only document this save
    // has to write.
    repo->save(next);

    ASSERT_TRUE(shared->notices().value());
    EXPECT_TRUE(shared->notices().value()->isA<SaveFailedNotice>());
    EXPECT_EQ(bytesOf(QStringLiteral("workspace.json")), indexBefore) << "the index never lists a document that failed";
    // The failure stays on the store as an unsaved write until a later save succeeds, which the
    // end of the test checks.
    EXPECT_TRUE(shared->hasUnsavedWrites());
    EXPECT_TRUE(debugLines.last().startsWith(QStringLiteral("Quillory: could not save: ")));

    QDir(path(QStringLiteral("documents/d3.json.tmp"))).removeRecursively();
    stampAll();
    // The workspace is the same as in the failed save. d3 is written because a failed document is
    // not recorded as saved, and d1 and d2 keep their stamps because they were.
    repo->save(next);
    EXPECT_EQ(written(), (QStringList{QStringLiteral("documents/d3.json"), QStringLiteral("workspace.json")}))
        << "the document of the failed save is written again";
    EXPECT_FALSE(shared->hasUnsavedWrites());
}

// The order is proved by making the deletion fail. If the index already lacks d1 while d1 is still
// on disk, the index was written first. A stop between the two steps then leaves a spare file and
// not an index entry without its file.
TEST_F(Repository, TheIndexIsWrittenBeforeAGoneDocumentIsDeleted)
{
    auto repo = repository();
    StoredWorkspace w = sample();
    repo->save(w);
    // A folder with content in place of d1's file cannot be deleted.
    QFile::remove(path(QStringLiteral("documents/d1.json")));
    // Writing inner turns d1.json into a folder that is not empty, which removing a file cannot
    // delete.
    put(QStringLiteral("documents/d1.json/inner"), "x");

    w = withoutDocument(w, QStringLiteral("d1"));
    repo->save(w);
    EXPECT_EQ(indexOnDisk()["documents"], Json::array({"d2"}));
    EXPECT_TRUE(shared->notices().value() && shared->notices().value()->isA<SaveFailedNotice>());

    QDir(path(QStringLiteral("documents/d1.json"))).removeRecursively();
    // An ordinary file takes the folder's place so that the deletion can work now. The workspace
    // has not changed since the last save, so the file goes only if the repository still remembers
    // the deletion it owes.
    put(QStringLiteral("documents/d1.json"), "{}");
    repo->save(w);
    EXPECT_FALSE(has(QStringLiteral("documents/d1.json"))) << "the deletion is tried again";
}

// Both "a/b" and "a_b" are stored as a_b.json. Deletions follow the writes, so deleting by the
// removed id alone would take away the file just written for the kept one.
TEST_F(Repository, ARemovedIdNeverDeletesTheFileOfAKeptIdWithTheSameSafeName)
{
    auto repo = repository();
    StoredWorkspace w = sample();
    w = withDocument(w, makeDocument(QStringLiteral("a/b"), QStringLiteral("p1")));
    repo->save(w);
    // One save sees both changes at once: "a/b" gone and "a_b" new. Two separate saves would not
    // bring the two ids together on the same file.
    w = withDocument(withoutDocument(w, QStringLiteral("a/b")), makeDocument(QStringLiteral("a_b"), QStringLiteral("p1")));
    repo->save(w);
    EXPECT_TRUE(has(QStringLiteral("documents/a_b.json")));
    // The file existing is not enough, since it was there before this save. The id inside shows
    // that it now holds the new document.
    EXPECT_EQ(json::parse(bytesOf(QStringLiteral("documents/a_b.json")))["id"], "a_b");
}

TEST_F(Repository, AReadOnlyStoreAdvancesWithoutWritingAndStaysUnsaved)
{
    put(QStringLiteral("preferences.json"), R"({"version":2})");
    // The store turns read-only once it has read preferences marked with version 2, so this call
    // must come before the save.
    shared->readPreferences();
    auto repo = repository();
    repo->save(sample());
    EXPECT_EQ(namesIn(), QStringList{QStringLiteral("preferences.json")});
    // The repository records both documents as saved although no file exists. That the data is not
    // on disk is told by the store's unsaved flag.
    EXPECT_EQ(repo->savedDocuments().size(), 2);
    EXPECT_TRUE(shared->hasUnsavedWrites());
}

// ---- saves on a worker ------------------------------------------------------------

StoredWorkspace withFirstThreadTitled(StoredWorkspace workspace, const QString& title)
{
    // This refers to the list slot that the next statement overwrites, so it must not be used
    // after that as the old thread. The workspace came in by value, so the caller's copy keeps its
    // title. The list must hold at least one thread.
    const ChatThreadPtr& old = workspace.threads[0].second;
    workspace.threads[0].second = makeThread(old->id(), old->projectId(), title, old->documentId());
    return workspace;
}

// The three workspaces differ in title and documents so that the result tells them apart: d3
// arrives with the second, and d1 leaves with the third. The end state must be the third's,
// whichever of the earlier ones were really written.
TEST_F(Repository, SavesAskedWhileOneIsUnderWayFollowItWithTheNewestWorkspace)
{
    auto repo = repository();
    const StoredWorkspace first = withFirstThreadTitled(sample(), QStringLiteral("Uno"));
    const StoredWorkspace second = withDocument(withFirstThreadTitled(first, QStringLiteral("Due")),
                                                makeDocument(QStringLiteral("d3"), QStringLiteral("p1")));
    const StoredWorkspace third = withoutDocument(withFirstThreadTitled(second, QStringLiteral("Tre")), QStringLiteral("d1"));
    {
        // Keeps the pool's workers occupied until the end of this block. The first save therefore
        // cannot finish before the other two have been asked for.
        HeldPool held(backgroundPool());
        repo->saveInBackground(first);
        repo->saveInBackground(second);
        repo->saveInBackground(third);
        EXPECT_FALSE(has(QStringLiteral("workspace.json"))) << "written on this thread";
        EXPECT_TRUE(repo->saveUnderWay());
    }
    // The saves can proceed only now that the pool is free, so the test has to wait for them
    // before it looks at the disk.
    ASSERT_TRUE(waitUntil([&] { return !repo->saveUnderWay(); }));
    const Json index = indexOnDisk();
    EXPECT_EQ(index["threads"][0]["title"], "Tre");
    // d2 comes from the sample, d3 was added by the second workspace and kept by the third, and d1
    // was dropped by the third.
    EXPECT_EQ(index["documents"], Json::array({"d2", "d3"}));
    EXPECT_TRUE(has(QStringLiteral("documents/d3.json")));
    EXPECT_FALSE(has(QStringLiteral("documents/d1.json"))) << "the gone document's file is deleted after the index";
    EXPECT_EQ(repo->savedDocuments().size(), 2);
    EXPECT_FALSE(shared->hasUnsavedWrites());
    EXPECT_EQ(shared->notices().value(), nullptr);

    // The bookkeeping came back: the next save of the same workspace writes nothing.
    stampAll();
    repo->save(third);
    EXPECT_EQ(written(), QStringList{});
}

// Mixes the two ways to save. The direct save must neither overtake the one on the worker, which
// could then overwrite newer files with older ones, nor be followed by the one still queued.
TEST_F(Repository, ASaveMadeWhileOneIsUnderWayWaitsForItAndLeavesTheNewest)
{
    auto repo = repository();
    const StoredWorkspace older = withDocument(sample(), makeDocument(QStringLiteral("d3"), QStringLiteral("p1")));
    const StoredWorkspace newer = withoutDocument(withFirstThreadTitled(older, QStringLiteral("Ultimo")), QStringLiteral("d1"));
    {
        HeldPool held(backgroundPool());
        repo->saveInBackground(older);
        // This one waits behind the first and has a title of its own, so if it were saved after
        // the direct save the index would say "In coda" and not "Ultimo".
        repo->saveInBackground(withFirstThreadTitled(older, QStringLiteral("In coda")));
        // Gives the save 100 ms with no worker free. False means it had not finished by then, so
        // it was waiting for the save under way. The checks after the block rely on it having
        // completed since.
        EXPECT_FALSE(held.ranWithoutThePool([&] { repo->save(newer); }, std::chrono::milliseconds(100)))
            << "the save under way is waited for";
    }
    EXPECT_FALSE(repo->saveUnderWay()) << "the one waiting is dropped: this workspace is newer";
    EXPECT_EQ(indexOnDisk()["threads"][0]["title"], "Ultimo");
    EXPECT_EQ(indexOnDisk()["documents"], Json::array({"d2", "d3"}));
    EXPECT_FALSE(has(QStringLiteral("documents/d1.json")));
    EXPECT_TRUE(has(QStringLiteral("documents/d3.json")));

    stampAll();
    spinFor(100); // the worker's late word must start nothing
    // A fresh write would replace a stamp, so an empty list shows that neither the finished save
    // nor the dropped one started another.
    EXPECT_TRUE(written().isEmpty());
}

// Destroying a repository must not cut its save short. If it did, the last changes before closing
// could be lost or half written.
TEST_F(Repository, ARepositoryThatGoesWaitsForItsSaveUnderWay)
{
    auto repo = repository();
    HeldPool held(backgroundPool());
    repo->saveInBackground(sample());
    // reset() runs the destructor, which is what has to wait here. By the time this call returns
    // the save must be complete, since the lines below read its files.
    EXPECT_FALSE(held.ranWithoutThePool([&] { repo.reset(); }, std::chrono::milliseconds(100)))
        << "the save under way is waited for";
    // A new store sees just what is on disk, so the check does not lean on anything the shared one
    // holds in memory.
    const std::unique_ptr<LocalStore> fresh = makeStore();
    const std::optional<Json> index = fresh->readWorkspace();
    ASSERT_TRUE(index) << "the index is whole";
    EXPECT_EQ((*index)["documents"], Json::array({"d1", "d2"}));
    EXPECT_TRUE(fresh->readDocument(QStringLiteral("d1")));
    EXPECT_FALSE(shared->hasUnsavedWrites());
    spinFor(100); // the worker's word arrives for a repository that is gone
}

// The same failure as in the direct save, met on a worker this time. The notice, the pending write
// and the log line must still be visible from the test's own thread once the save is over.
TEST_F(Repository, AFailedWriteOnTheWorkerIsReportedHereAndRetried)
{
    auto repo = repository();
    const StoredWorkspace first = sample();
    repo->save(first);
    const QByteArray indexBefore = bytesOf(QStringLiteral("workspace.json"));
    const StoredWorkspace next = withDocument(first, makeDocument(QStringLiteral("d3"), QStringLiteral("p1")));
    put(QStringLiteral("documents/d3.json.tmp/inner"), "x");

    repo->saveInBackground(next);
    ASSERT_TRUE(waitUntil([&] { return !repo->saveUnderWay(); }));
    ASSERT_TRUE(shared->notices().value());
    EXPECT_TRUE(shared->notices().value()->isA<SaveFailedNotice>());
    // Names the document whose write failed and nothing else. The index was held back and not
    // tried, so it is not among the pending writes.
    EXPECT_EQ(shared->pendingWrites(), QSet<QString>{QStringLiteral("documents/d3.json")});
    EXPECT_EQ(bytesOf(QStringLiteral("workspace.json")), indexBefore);
    EXPECT_TRUE(debugLines.last().startsWith(QStringLiteral("Quillory: could not save: ")));

    QDir(path(QStringLiteral("documents/d3.json.tmp"))).removeRecursively();
    stampAll();
    // Asks for the same workspace again. d3 and the index must lose their stamps, while d1 and d2,
    // saved before the failure, must keep theirs.
    repo->saveInBackground(next);
    ASSERT_TRUE(waitUntil([&] { return !repo->saveUnderWay(); }));
    EXPECT_EQ(written(), (QStringList{QStringLiteral("documents/d3.json"), QStringLiteral("workspace.json")}));
    EXPECT_FALSE(shared->hasUnsavedWrites()) << "the write that failed here is saved now";
}

TEST_F(Repository, AReadOnlyStoreSavesInBackgroundWithoutWriting)
{
    put(QStringLiteral("preferences.json"), R"({"version":2})");
    shared->readPreferences();
    auto repo = repository();
    repo->saveInBackground(sample());
    // Checked without waiting: a read-only store has nothing to hand to a worker, so no save is
    // under way even right after the call.
    EXPECT_FALSE(repo->saveUnderWay());
    EXPECT_EQ(namesIn(), QStringList{QStringLiteral("preferences.json")});
    EXPECT_TRUE(shared->hasUnsavedWrites());
}

// ---- reading the index ---------------------------------------------------------

TEST_F(Repository, ReadsTheIndexLeniently)
{
    // One usable document file and one that is not JSON. The index below also lists "missing",
    // which has no file, and the number 5, so a single load meets the different kinds of bad
    // entry.
    put(QStringLiteral("documents/d1.json"), QByteArray::fromStdString(documentJson(QStringLiteral("d1"), QStringLiteral("p1")).dump()));
    put(QStringLiteral("documents/bad.json"), "not json");
    // List entries of the wrong kind, such as 7, "skip" or an unknown tab kind, are passed over
    // and the rest is kept. This differs from a wrong type inside an entry that is an object,
    // which makes the whole index unusable in a later test.
    const Json index = Json::parse(R"({"version":1,
        "projects":[{"id":"p1"}, 7, "x"],
        "threads":[{"id":"t1","projectId":"p1","createdAt":"2024-05-01T08:00:00.000","tabs":[{"kind":"preview"},{"kind":"library","documentId":"ignored"},{"kind":"nope"},3]},
                   {"id":"t2","projectId":"p1","title":"first"}, "skip",
                   {"id":"t1","projectId":"p1","title":"second t1","createdAt":"2024-05-01T08:00:00.000"}],
        "documents":["d1", 5, "missing", "bad"],
        "activeThreadId":null})");
    put(QStringLiteral("workspace.json"), QByteArray::fromStdString(index.dump()));

    const StoredWorkspacePtr w = repository()->load();
    ASSERT_TRUE(w);
    // Of the three entries only {"id":"p1"} is an object. It has neither name nor colour, so the
    // next two checks see the defaults.
    ASSERT_EQ(w->projects.size(), 1);
    EXPECT_EQ(w->projects[0]->name(), QStringLiteral("Progetto senza nome"));
    EXPECT_EQ(w->projects[0]->color(), 0xFF4A7CFFu);
    // Four entries give two threads: "skip" is dropped and the two t1 entries become one.
    ASSERT_EQ(w->threads.size(), 2);
    EXPECT_EQ(w->threads[0].first, QStringLiteral("t1")) << "a repeated id keeps its first place";
    EXPECT_EQ(w->threads[0].second->title(), QStringLiteral("second t1")) << "and its last value";
    EXPECT_EQ(w->threads[1].second->title(), QStringLiteral("first"));
    ASSERT_EQ(w->documents.size(), 1) << "absent and unusable document files are skipped";
    EXPECT_EQ(w->documents[0].first, QStringLiteral("d1"));
    EXPECT_FALSE(w->activeThreadId.has_value()) << "null is no active thread, not damage";
    EXPECT_TRUE(has(QStringLiteral("workspace.json")));
    // The file that is not JSON is moved aside under a new name, so its content is kept. One bad
    // document is not worth a notice, as the next line checks.
    EXPECT_EQ(namesIn(QStringLiteral("documents")).filter(QStringLiteral("bad.json.corrupt-")).size(), 1);
    EXPECT_EQ(shared->notices().value(), nullptr);
}

TEST_F(Repository, KeepsTheActiveThreadOnlyWhenItExists)
{
    struct Case {
        const char* active;
        std::optional<QString> expected;
    };
    // The first member is JSON text, quotes included, because it is pasted straight into the index
    // below. "gone" is well-formed but names no thread, so it ends up the same as null.
    const Case cases[] = {{R"("t1")", QStringLiteral("t1")}, {R"("gone")", std::nullopt}, {"null", std::nullopt}};
    for (const Case& c : cases) {
        const Json index = Json::parse(std::string(R"({"projects":[{"id":"p"}],"threads":[{"id":"t1","projectId":"p"}],"activeThreadId":)") + c.active + "}");
        // The second argument supplies documents by id. This index lists none, so a reader that
        // finds nothing is enough and no files are involved.
        const StoredWorkspacePtr w = WorkspaceRepository::fromJson(index, [](const QString&) { return std::nullopt; });
        ASSERT_TRUE(w);
        EXPECT_EQ(w->activeThreadId, c.expected) << c.active;
    }
}

// Each case spoils a different member of an otherwise plausible index, and all must end in the
// same rebuild from the loose files. The loop uses a folder and store per case, because a load
// moves files aside and leaves a notice.
TEST_F(Repository, AnIndexThatCannotBeBuiltIsMovedAsideAndTheWorkspaceRebuilt)
{
    struct Case {
        const char* name;
        const char* index;
    };
    const Case cases[] = {
        {"thread without projectId", R"({"projects":[{"id":"p"}],"threads":[{"id":"t"}]})"},
        {"project id not text", R"({"projects":[{"id":5}]})"},
        {"projects not a list", R"({"projects":{"id":"p"}})"},
        {"active thread not text", R"({"projects":[{"id":"p"}],"activeThreadId":5})"},
        {"tab document id of the wrong type", R"({"projects":[{"id":"p"}],"threads":[{"id":"t","projectId":"p","tabs":[{"kind":"review","documentId":5}]}]})"},
        {"tabs not a list", R"({"projects":[{"id":"p"}],"threads":[{"id":"t","projectId":"p","tabs":{}}]})"},
        {"colour as text", R"({"projects":[{"id":"p","color":"#fff"}]})"},
        {"bad document", R"({"projects":[{"id":"p"}],"documents":["broken"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString r = dir.filePath(QStringLiteral("data"));
        // Creates the parent folders first, since QFile does not. As in stampAll, a failed ASSERT
        // leaves only the lambda.
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QDir().mkpath(QFileInfo(QDir(r).filePath(name)).absolutePath());
            QFile f(QDir(r).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write(QStringLiteral("workspace.json"), c.index);
        // Its project "old" is not in the index, which does not matter here: a rebuild files what
        // it finds under the recovered project.
        write(QStringLiteral("documents/d1.json"), QByteArray::fromStdString(documentJson(QStringLiteral("d1"), QStringLiteral("old")).dump()));
        // Valid JSON, but "pages" is not a list, so no document can be built from it. Listed in an
        // index, it makes the index unusable, as the last case shows; met during the rebuild, it
        // is left out.
        write(QStringLiteral("documents/broken.json"), R"({"id":"broken","pages":5})");
        write(QStringLiteral("chats/c1.json"), R"({"messages":[]})");
        write(QStringLiteral("chats/c2.json"), R"({"messages":[]})");
        // The lines would otherwise pile up over the cases, and debugLines[0] below would belong
        // to the first one.
        debugLines.clear();
        auto s = std::make_shared<LocalStore>(r);
        WorkspaceRepository repo(s);

        const StoredWorkspacePtr w = repo.load();

        ASSERT_TRUE(w);
        EXPECT_FALSE(QFileInfo::exists(QDir(r).filePath(QStringLiteral("workspace.json"))));
        EXPECT_EQ(QDir(r).entryList({QStringLiteral("workspace.json.corrupt-*")}).size(), 1);
        ASSERT_GE(debugLines.size(), 1);
        EXPECT_TRUE(debugLines[0].startsWith(QStringLiteral("Quillory: workspace index unreadable: "))) << debugLines[0].toStdString();
        // The log ends with the rebuild passing over broken.json, after it began with the index
        // itself. The order shows that the rebuild follows the failed index.
        EXPECT_TRUE(debugLines.last().startsWith(QStringLiteral("Quillory: document broken unreadable: "))) << debugLines.last().toStdString();
        ASSERT_EQ(w->projects.size(), 1);
        EXPECT_EQ(w->projects[0]->name(), QStringLiteral("Lavoro recuperato"));
        EXPECT_EQ(w->documents.size(), 1);
        EXPECT_EQ(w->threads.size(), 2);
        const auto* notice = dynamic_cast<const IndexRecoveredNotice*>(s->notices().value().get());
        ASSERT_TRUE(notice);
        // The numbers must agree with the sizes checked above: d1 is the one document, and c1 and
        // c2 are the two conversations. The wording is the same for one as for many, hence "1
        // documenti".
        EXPECT_EQ(notice->text(true), QStringLiteral("L'indice del lavoro salvato era illeggibile: ho recuperato 1 documenti e 2 conversazioni nel progetto «Lavoro recuperato»."));
    }
}

TEST_F(Repository, AnIndexWithoutProjectsRebuildsWithoutMovingTheIndexAside)
{
    // Three ways to have no project: an empty list, a list without one usable entry, and no list
    // at all. Each index can be read, so it is not treated as damaged: it stays in place and
    // nothing is logged.
    for (const char* index : {R"({"projects":[]})", R"({"projects":[1,"x",null]})", R"({"threads":[]})"}) {
        SCOPED_TRACE(index);
        put(QStringLiteral("workspace.json"), index);
        put(QStringLiteral("chats/c1.json"), R"({"messages":[]})");
        debugLines.clear();
        const StoredWorkspacePtr w = repository()->load();
        ASSERT_TRUE(w);
        // The one thread comes from chats/c1.json, which shows that a rebuild took place.
        EXPECT_EQ(w->threads.size(), 1);
        EXPECT_TRUE(has(QStringLiteral("workspace.json")));
        EXPECT_TRUE(debugLines.isEmpty());
    }
}

TEST_F(Repository, RecoveryFilesTheDocumentsAndChatsUnderTheRecoveredProject)
{
    ManualClock clock(1'700'000'000'000'000);
    ScopedClock scoped(clock);
    put(QStringLiteral("documents/d2.json"), QByteArray::fromStdString(documentJson(QStringLiteral("d2"), QStringLiteral("lost")).dump()));
    // Written after d2, so that the sorted order checked below cannot come from the order in which
    // the files were made.
    put(QStringLiteral("documents/d1.json"), QByteArray::fromStdString(documentJson(QStringLiteral("d1"), QStringLiteral("lost")).dump()));
    put(QStringLiteral("documents/junk.json"), "junk");
    put(QStringLiteral("chats/c1.json"), R"({"messages":[]})");
    // Lies well before the moment the test writes the file. A thread dated with this value can
    // only have taken it from the file's modification time.
    const QDateTime mtime = QDateTime::fromMSecsSinceEpoch(1'650'000'000'000);
    {
        // The block closes the file before the load reads it. ReadWrite opens it without
        // truncating, so the chat's content survives the change of time.
        QFile f(path(QStringLiteral("chats/c1.json")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(mtime, QFileDevice::FileModificationTime));
    }

    auto repo = repository();
    const StoredWorkspacePtr w = repo->load();
    ASSERT_TRUE(w);
    const ProjectPtr project = w->projects.value(0);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->name(), QStringLiteral("Lavoro recuperato"));
    EXPECT_EQ(project->description(), QString());
    EXPECT_EQ(project->color(), 0xFF4A7CFFu);
    // The length of a UUID in text without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(project->id().size(), 36);
    ASSERT_EQ(w->documents.size(), 2);
    EXPECT_EQ(w->documents[0].first, QStringLiteral("d1")) << "documents in sorted id order";
    for (const auto& [id, document] : w->documents)
        EXPECT_EQ(document->projectId(), project->id()) << "filed under the recovered project";
    ASSERT_EQ(w->threads.size(), 1);
    const ChatThread& thread = *w->threads[0].second;
    EXPECT_EQ(thread.id(), QStringLiteral("c1"));
    EXPECT_EQ(thread.projectId(), project->id());
    EXPECT_EQ(thread.title(), QStringLiteral("Conversazione recuperata"));
    EXPECT_EQ(thread.createdAt().millisSinceEpoch(), mtime.toMSecsSinceEpoch());
    EXPECT_EQ(thread.updatedAt(), thread.createdAt());
    EXPECT_FALSE(thread.documentId().has_value());
    EXPECT_TRUE(thread.tabs().isEmpty());
    EXPECT_FALSE(w->activeThreadId.has_value());
    EXPECT_FALSE(has(QStringLiteral("workspace.json"))) << "nothing is written before the first save";

    // The files on disk still name the project "lost", while the loaded documents name the
    // recovered one. They must count as changed here, or the reload would find them under a
    // project that does not exist.
    repo->save(*w);
    const StoredWorkspacePtr reloaded = repository()->load();
    ASSERT_TRUE(reloaded);
    ASSERT_EQ(reloaded->documents.size(), 2);
    EXPECT_EQ(reloaded->documents[1].second->projectId(), project->id()) << "the refiled documents were written";
    EXPECT_EQ(reloaded->projects[0]->id(), project->id());
}

// The workspace keeps documents by their own id ("a/b"), which the data
// folder stores as a_b.json: a rebuild must key them the same way, or the
// first edit (put under the document's id) makes a second document.
TEST_F(Repository, ARebuiltDocumentStoredUnderASafeNameIsEditedNotCopied)
{
    // The file name and the id inside it differ, which is the point of the test. The second
    // document shows that an ordinary one is kept beside it.
    put(QStringLiteral("documents/a_b.json"), QByteArray::fromStdString(documentJson(QStringLiteral("a/b"), QStringLiteral("lost")).dump()));
    put(QStringLiteral("documents/c.json"), QByteArray::fromStdString(documentJson(QStringLiteral("c"), QStringLiteral("lost")).dump()));
    auto repo = repository();
    const StoredWorkspacePtr w = repo->load();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->documents.size(), 2);
    EXPECT_EQ(w->documents[0].first, QStringLiteral("a/b"));
    EXPECT_EQ(w->documents[0].second->id(), QStringLiteral("a/b"));

    // The edit, as the workspace commits it: the new version under its id.
    StoredWorkspace edited = *w;
    const DocumentPtr before = edited.documents[0].second;
    // Changes the title through JSON, which gives a new object with the same id. A save sees it as
    // a changed version of the same document.
    const DocumentPtr after = QuillDocument::fromJson([&] {
        Json j = before->toJson();
        j["metadata"]["title"] = "Rivisto";
        return j;
    }());
    for (auto& [id, document] : edited.documents)
        if (id == after->id())
            document = after;
    repo->save(edited);

    // Still two files. Had the rebuild used "a_b" as the key, the loop above would not have found
    // the document under its id "a/b".
    EXPECT_EQ(namesIn(QStringLiteral("documents")), (QStringList{QStringLiteral("a_b.json"), QStringLiteral("c.json")}));
    // The index holds the ids as they are, not the file names made from them.
    EXPECT_EQ(indexOnDisk()["documents"], (Json::array({"a/b", "c"})));
    const StoredWorkspacePtr reloaded = repository()->load();
    ASSERT_TRUE(reloaded);
    ASSERT_EQ(reloaded->documents.size(), 2);
    EXPECT_EQ(reloaded->documents[0].second->metadata().title(), QStringLiteral("Rivisto"));
}

// Two loose files holding one id (a copy the user made): the one named
// after the id is kept, the other file is left as it is.
TEST_F(Repository, ARebuildKeepsOneDocumentPerIdAndLeavesTheOtherFile)
{
    // The two files differ in their number of pages, 2 against 1, so the page count later tells
    // which one was taken.
    const QByteArray named = QByteArray::fromStdString(documentJson(QStringLiteral("d"), QStringLiteral("lost"), 2).dump());
    const QByteArray copy = QByteArray::fromStdString(documentJson(QStringLiteral("d"), QStringLiteral("lost"), 1).dump());
    // Sorts before d.json, so taking the first file found in name order would pick the copy and
    // fail the test.
    put(QStringLiteral("documents/a-copy.json"), copy);
    put(QStringLiteral("documents/d.json"), named);
    auto repo = repository();
    const StoredWorkspacePtr w = repo->load();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->documents.size(), 1);
    EXPECT_EQ(w->documents[0].first, QStringLiteral("d"));
    EXPECT_EQ(w->documents[0].second->pages().size(), 2) << "the file named after the id wins";
    repo->save(*w);
    // The file left out of the workspace is neither rewritten nor deleted. The save removes files
    // of documents the repository knew and lost, and this one was not among them.
    EXPECT_EQ(bytesOf(QStringLiteral("documents/a-copy.json")), copy);
    EXPECT_EQ(namesIn(QStringLiteral("documents")), (QStringList{QStringLiteral("a-copy.json"), QStringLiteral("d.json")}));
}

TEST_F(Repository, NothingToLoadGivesNoneAndTheFirstRunWorkspaceFollows)
{
    // An empty folder is an ordinary first start: no workspace, and no notice of a recovery
    // either.
    EXPECT_EQ(repository()->load(), nullptr);
    EXPECT_EQ(shared->notices().value(), nullptr);
    const StoredWorkspacePtr first = firstRunWorkspace(QStringLiteral("Generale"));
    ASSERT_EQ(first->projects.size(), 1);
    EXPECT_EQ(first->projects[0]->name(), QStringLiteral("Generale"));
    EXPECT_EQ(first->projects[0]->description(), QString());
    EXPECT_EQ(first->projects[0]->color(), 0xFF4A7CFFu);
    EXPECT_TRUE(first->documents.isEmpty());
    EXPECT_TRUE(first->threads.isEmpty());
    EXPECT_FALSE(first->activeThreadId.has_value());
    // Each first-run workspace gets a project id of its own, even for the same name.
    EXPECT_NE(firstRunWorkspace(QStringLiteral("Generale"))->projects[0]->id(), first->projects[0]->id());
    // Neither the failed load nor building the first workspace puts anything on disk. That is left
    // to the first save.
    EXPECT_EQ(namesIn(), QStringList());
}

// ---- sample content ------------------------------------------------------------

ChatThreadChanges titled(const QString& title)
{
    ChatThreadChanges c;
    c.title = title;
    return c;
}

ChatThreadChanges updatedAt(DateTime at)
{
    ChatThreadChanges c;
    c.updatedAt = at;
    return c;
}

StoredWorkspace demo()
{
    // In microseconds, this is 2020-09-13 12:26:40 UTC, the same moment as the text given to the
    // documents below. Created and updated times are equal throughout, which is how these items
    // look while untouched.
    const std::int64_t created = 1'600'000'000'000'000;
    StoredWorkspace w;
    w.projects = {std::make_shared<const Project>(QStringLiteral("project-acme"), QStringLiteral("Acme Corp")),
                  std::make_shared<const Project>(QStringLiteral("project-internal"), QStringLiteral("Internal"))};
    const QString same = QStringLiteral("2020-09-13T12:26:40.000");
    w.documents = {{QStringLiteral("doc-q3-proposal"), makeDocument(QStringLiteral("doc-q3-proposal"), QStringLiteral("project-acme"), 1, 1, same, same)},
                   {QStringLiteral("doc-studio-onepager"), makeDocument(QStringLiteral("doc-studio-onepager"), QStringLiteral("project-internal"), 1, 1, same, same)}};
    w.threads = {{QStringLiteral("chat-q3-polish"), makeThread(QStringLiteral("chat-q3-polish"), QStringLiteral("project-acme"), QStringLiteral("Polish the Q3 proposal"), QStringLiteral("doc-q3-proposal"), created, created)},
                 {QStringLiteral("chat-q3-draft"), makeThread(QStringLiteral("chat-q3-draft"), QStringLiteral("project-acme"), QStringLiteral("Draft Q3 proposal for Acme"), std::nullopt, created, created)},
                 {QStringLiteral("chat-onepager"), makeThread(QStringLiteral("chat-onepager"), QStringLiteral("project-internal"), QStringLiteral("Studio capabilities one-pager"), QStringLiteral("doc-studio-onepager"), created, created)}};
    w.activeThreadId = QStringLiteral("chat-q3-polish");
    return w;
}

TEST_F(Repository, AnUntouchedDemoLoadsAsNothingAndItsFilesGoAtTheFirstSave)
{
    repository()->save(demo());
    auto repo = repository();
    // The files are there, but a demo nobody has touched is given up, so the caller sees the same
    // result as for an empty folder.
    EXPECT_EQ(repo->load(), nullptr);
    // For these files to go, the load must have recorded the documents although it returned none.
    // The save then finds them missing from the new workspace and deletes them.
    repo->save(*firstRunWorkspace(QStringLiteral("Generale")));
    EXPECT_EQ(namesIn(QStringLiteral("documents")), QStringList());
}

// ---- pages read when asked for --------------------------------------------------

// Documents long enough (about 27 KB each) that a load reads only their heads.
StoredWorkspace longDocuments(int count)
{
    StoredWorkspace w;
    w.projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("d%1").arg(i);
        // 30 pages of 6 blocks each. Ids run from d0, and the blocks inside are numbered from zero
        // as well.
        w.documents.append({id, makeDocument(id, QStringLiteral("p1"), 30, 6)});
    }
    return w;
}

// Asking for the JSON makes an unread document read its pages. Any check that they are still
// unread has to come before this call.
std::string pagesText(const DocumentPtr& document) { return json::dump(document->toJson()["pages"]); }

TEST_F(Repository, ARestartReadsEachDocumentsHeadAndItsPagesOnlyWhenAskedFor)
{
    // Enough documents that the heads are read in several parts.
    const StoredWorkspace original = longDocuments(130);
    repository()->save(original);
    // Guards the premise of the test: a document small enough to be read whole would make the
    // checks on unread pages fail for the wrong reason.
    ASSERT_GT(bytesOf(QStringLiteral("documents/d0.json")).size(), 20000);

    auto repo = repository();
    const StoredWorkspacePtr loaded = repo->load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->documents.size(), original.documents.size());
    for (qsizetype i = 0; i < loaded->documents.size(); ++i) {
        const DocumentPtr& document = loaded->documents[i].second;
        EXPECT_EQ(loaded->documents[i].first, original.documents[i].first) << "the index's order";
        EXPECT_FALSE(document->pagesRead()) << i;
        EXPECT_EQ(document->metadata().title(), original.documents[i].second->metadata().title());
        EXPECT_EQ(document->projectId(), QStringLiteral("p1"));
    }
    // A save of the workspace as read writes nothing, and reads no document.
    stampAll();
    // The files hold only the stamp at this point, so the save has to work from what the load
    // recorded. Any attempt to read a document now would find nothing usable.
    repo->save(*loaded);
    EXPECT_EQ(written(), QStringList{});
    EXPECT_FALSE(loaded->documents[7].second->pagesRead());
    QDir(path(QStringLiteral("documents"))).removeRecursively();
    // Puts the real files back through another repository. The documents in loaded stay as they
    // were, still unread, and will find their pages under the same names.
    repository()->save(original);

    const DocumentPtr& seventh = loaded->documents[7].second;
    EXPECT_EQ(pagesText(seventh), pagesText(original.documents[7].second));
    EXPECT_TRUE(seventh->pagesRead());
    EXPECT_EQ(seventh->pagesFailure(), std::nullopt);
    // The last block of the last page, 29 counting from zero. Finding it shows that the pages were
    // read to their end and that blocks can be looked up afterwards.
    ASSERT_TRUE(seventh->findBlock(QStringLiteral("d7-p29-5")));
    EXPECT_EQ(seventh->findBlock(QStringLiteral("d7-p29-5"))->page, 29u);
    EXPECT_FALSE(loaded->documents[8].second->pagesRead()) << "one document's pages, not its neighbours'";
    EXPECT_EQ(shared->notices().value(), nullptr);
}

TEST_F(Repository, TheHeadsAreReadWhileEveryWorkerIsBusyWithOtherWork)
{
    // At start-up the workers may all be busy (the first screen's render):
    // the heads, read in several parts, must not wait for them.
    const StoredWorkspace original = longDocuments(130);
    repository()->save(original);

    StoredWorkspacePtr loaded;
    {
        HeldPool held(backgroundPool());
        // True means that the load finished while no worker was free. The repository is a
        // temporary and is gone by the next line, so the heads checked below must not depend on
        // it.
        EXPECT_TRUE(held.ranWithoutThePool([&] { loaded = repository()->load(); }));
    }
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->documents.size(), original.documents.size());
    for (qsizetype i = 0; i < loaded->documents.size(); ++i) {
        EXPECT_EQ(loaded->documents[i].first, original.documents[i].first) << "the index's order";
        EXPECT_EQ(loaded->documents[i].second->metadata().title(), original.documents[i].second->metadata().title());
    }
}

TEST_F(Repository, ADocumentFileWithItsPagesBeforeItsOtherMembersIsReadWhole)
{
    repository()->save(longDocuments(1));
    // The same document with its members in another order, as another program may write it.
    Json reordered = Json::object();
    const Json stored = json::parse(bytesOf(QStringLiteral("documents/d0.json")));
    // Json keeps members in the order they are added, so adding pages first puts them at the front
    // of the file, ahead of the title and the rest.
    reordered["pages"] = stored["pages"];
    for (const char* key : {"version", "id", "projectId", "metadata", "theme"})
        reordered[key] = stored[key];
    put(QStringLiteral("documents/d0.json"), json::dumpBytes(reordered));

    const StoredWorkspacePtr loaded = repository()->load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->documents.size(), 1);
    // With the pages in front there is no short head to stop after, so the pages count as read as
    // soon as the load is over.
    EXPECT_TRUE(loaded->documents[0].second->pagesRead());
    EXPECT_EQ(loaded->documents[0].second->metadata().title(), QStringLiteral("Contratto d0"));
    EXPECT_EQ(json::dump(loaded->documents[0].second->toJson()["pages"]), json::dump(stored["pages"]));
}

TEST_F(Repository, VersionsOfADocumentNeverReadKeepTheirPagesWhenItsFileIsReplacedOrDeleted)
{
    const StoredWorkspace original = longDocuments(3);
    repository()->save(original);
    auto repo = repository();
    const StoredWorkspacePtr loaded = repo->load();
    ASSERT_TRUE(loaded);
    // The versions as loaded stay held, as undo holds them.
    const DocumentPtr renamed = loaded->documents[0].second;
    const DocumentPtr emptied = loaded->documents[1].second;
    const DocumentPtr removed = loaded->documents[2].second;
    // If the pages had been read already, the rest of the test would pass without proving anything
    // about the files.
    ASSERT_FALSE(renamed->pagesRead() || emptied->pagesRead() || removed->pagesRead());

    StoredWorkspace next = *loaded;
    DocMetadata title = renamed->metadata();
    title = title.copyWith(QStringLiteral("Nuovo titolo"));
    // Passes a title and no pages, so the new version still depends on the pages in the old file,
    // which the save is about to replace.
    next = withDocument(next, renamed->copyWith(std::nullopt, title));
    // An empty PageList is a real value here, unlike nullopt: it means no pages, not the pages as
    // they were. The file must end up with an empty list while emptied keeps its 30 pages.
    next = withDocument(next, emptied->copyWith(std::nullopt, std::nullopt, std::nullopt, PageList()));
    next = withoutDocument(next, QStringLiteral("d2"));
    // After this, d0 and d1 have new content and d2 has no file. The pages of the held versions
    // must have been secured before their files were replaced or deleted, or the last checks would
    // find nothing.
    repo->save(next);

    const Json first = json::parse(bytesOf(QStringLiteral("documents/d0.json")));
    EXPECT_EQ(json::dump(first["pages"]), pagesText(original.documents[0].second)) << "a new title keeps the pages";
    EXPECT_EQ(first["metadata"]["title"], "Nuovo titolo");
    EXPECT_EQ(json::parse(bytesOf(QStringLiteral("documents/d1.json")))["pages"], Json::array());
    EXPECT_FALSE(has(QStringLiteral("documents/d2.json")));
    EXPECT_EQ(pagesText(emptied), pagesText(original.documents[1].second)) << "the version before the edit, as undo shows it";
    EXPECT_EQ(pagesText(removed), pagesText(original.documents[2].second)) << "the removed document, as undo brings it back";
}

TEST_F(Repository, PagesDamagedBehindTheHeadReadAsNoneWithTheirReasonAndTheFileSetAside)
{
    repository()->save(longDocuments(2));
    QByteArray bytes = bytesOf(QStringLiteral("documents/d0.json"));
    // Cuts off the end of the file, which lies in the pages, so the head stays whole while the
    // file is no longer valid JSON.
    bytes.chop(200);
    put(QStringLiteral("documents/d0.json"), bytes);

    auto repo = repository();
    const StoredWorkspacePtr loaded = repo->load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->documents.size(), 2) << "the head reads";
    const DocumentPtr& damaged = loaded->documents[0].second;
    EXPECT_EQ(damaged->metadata().title(), QStringLiteral("Contratto d0"));
    // Cleared after the load, so that the line found below comes from reading the pages.
    debugLines.clear();
    // This call is what makes the pages be read, and so also what finds the damage, logs it and
    // moves the file aside. The checks below depend on it having run.
    EXPECT_TRUE(damaged->pages().empty());
    EXPECT_TRUE(damaged->pagesFailure().has_value());
    ASSERT_FALSE(debugLines.isEmpty());
    EXPECT_TRUE(debugLines.last().contains(QStringLiteral("document d0 unreadable: "))) << debugLines.last().toStdString();
    QStringList aside = namesIn(QStringLiteral("documents")).filter(QStringLiteral("d0.json.corrupt-"));
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(bytesOf(QStringLiteral("documents/") + aside[0]), bytes) << "every byte kept";
    // The neighbour still has all its pages: the damage is kept to the one document.
    EXPECT_EQ(loaded->documents[1].second->pages().size(), 30u);
}

// Differs from damaged content: here nothing could be read at all, so nothing is known to be wrong
// with the document. The store then holds back all writing, so as not to replace data that may
// still be good.
TEST_F(Repository, AFileUnreadableWhenItsPagesAreWantedStopsTheNextSaveFromWriting)
{
    repository()->save(longDocuments(2));
    auto repo = repository();
    const StoredWorkspacePtr loaded = repo->load();
    ASSERT_TRUE(loaded);
    // Not a file any more: it cannot be read now, and may come back.
    QFile::remove(path(QStringLiteral("documents/d0.json")));
    // A folder under the file's name makes opening it as a file fail.
    QDir().mkpath(path(QStringLiteral("documents/d0.json")));
    EXPECT_TRUE(loaded->documents[0].second->pages().empty());
    EXPECT_TRUE(loaded->documents[0].second->pagesFailure().has_value());

    const QByteArray second = bytesOf(QStringLiteral("documents/d1.json"));
    const QByteArray index = bytesOf(QStringLiteral("workspace.json"));
    StoredWorkspace next = *loaded;
    // Empties d1, which has no problem of its own. The save would normally write both d1.json and
    // the index, so finding them unchanged shows that the whole store is held back.
    next = withDocument(next, loaded->documents[1].second->copyWith(std::nullopt, std::nullopt, std::nullopt, PageList()));
    repo->save(next);
    EXPECT_TRUE(shared->heldUnreadable());
    EXPECT_EQ(bytesOf(QStringLiteral("documents/d1.json")), second) << "a store that met an unreadable file writes nothing";
    EXPECT_EQ(bytesOf(QStringLiteral("workspace.json")), index);
    EXPECT_TRUE(shared->hasUnsavedWrites());
}

// Needs no fixture: the function takes a workspace and returns one, without any files. In each
// part one or two items are changed, and what is kept shows what the change protects.
TEST(SampleContent, IsDroppedOnlyWhileUntouched)
{
    const auto base = std::make_shared<const StoredWorkspace>(demo());
    EXPECT_EQ(withoutUntouchedDemo(base), nullptr);

    // A retitled sample thread keeps itself, its document and its project.
    StoredWorkspace retitled = demo();
    // The first sample thread belongs to project-acme and points to doc-q3-proposal, so those two
    // stay with it. The other Acme thread is untouched and goes, and so does everything in
    // project-internal.
    retitled.threads[0].second = retitled.threads[0].second->copyWith(titled(QStringLiteral("Mine now")));
    const StoredWorkspacePtr a = withoutUntouchedDemo(std::make_shared<const StoredWorkspace>(retitled));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->projects.size(), 1);
    EXPECT_EQ(a->projects[0]->id(), QStringLiteral("project-acme"));
    ASSERT_EQ(a->documents.size(), 1);
    EXPECT_EQ(a->documents[0].first, QStringLiteral("doc-q3-proposal"));
    ASSERT_EQ(a->threads.size(), 1);
    EXPECT_EQ(a->activeThreadId, QStringLiteral("chat-q3-polish"));

    // An updated sample thread counts as touched too.
    StoredWorkspace updated = demo();
    // One microsecond later than the sample's time of creation, the smallest step there is. Any
    // difference at all counts as a change.
    updated.threads[2].second = updated.threads[2].second->copyWith(updatedAt(DateTime::fromMicros(1'600'000'000'000'001)));
    const StoredWorkspacePtr b = withoutUntouchedDemo(std::make_shared<const StoredWorkspace>(updated));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->documents.size(), 1);
    EXPECT_EQ(b->documents[0].first, QStringLiteral("doc-studio-onepager"));
    EXPECT_FALSE(b->activeThreadId.has_value()) << "the active sample thread was dropped";

    // An edited sample document stays with its project; a renamed project stays.
    StoredWorkspace edited = demo();
    // Built without the sample's fixed times and so no longer equal to the sample. Its project has
    // to stay, or the document would have nowhere to belong.
    edited.documents[0].second = makeDocument(QStringLiteral("doc-q3-proposal"), QStringLiteral("project-acme"));
    edited.projects[1] = std::make_shared<const Project>(QStringLiteral("project-internal"), QStringLiteral("Interno"));
    const StoredWorkspacePtr c = withoutUntouchedDemo(std::make_shared<const StoredWorkspace>(edited));
    ASSERT_TRUE(c);
    // Acme stays for its edited document, and project-internal stays for its new name, although
    // the one-pager in it is dropped. Threads do not stay just because their document or project
    // does.
    EXPECT_EQ(c->projects.size(), 2);
    EXPECT_EQ(c->documents.size(), 1);
    EXPECT_TRUE(c->threads.isEmpty());

    // Nothing to drop: the very same object.
    const auto own = std::make_shared<const StoredWorkspace>(StoredWorkspace{
        {std::make_shared<const Project>(QStringLiteral("p"), QStringLiteral("Mio"))}, {}, {}, std::nullopt});
    // Compares the pointers, not the contents: without anything to drop, no copy is made.
    EXPECT_EQ(withoutUntouchedDemo(own), own);
}

} // namespace
} // namespace quillory::testing
