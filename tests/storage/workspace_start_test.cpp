#include "store_fixture.h"
#include "workspace_builders.h"

#include "features/workspace/workspace_preload.h"
#include "features/workspace/workspace_repository.h"

#include <QDirIterator>
#include <QFileInfo>

namespace quillory::testing {
namespace {

// A workspace large enough to be read in several parts: 400 documents over
// two projects, the open thread bound to one in the middle of the index and
// showing another in its active tab.
class WorkspaceStart : public StoreFixture {
protected:
    static constexpr int kDocuments = 400;
    static constexpr int kBound = 217;
    static constexpr int kTabbed = 333;

    static QString documentId(int i) { return QStringLiteral("doc-%1").arg(i, 3, 10, QLatin1Char('0')); }

    static StoredWorkspace large()
    {
        StoredWorkspace w;
        w.projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio")),
                      std::make_shared<const Project>(QStringLiteral("p2"), QStringLiteral("Interno"))};
        // Not in the order of their ids: the index's order is the one kept.
        for (int i = kDocuments - 1; i >= 0; --i)
            w.documents.append({documentId(i), makeDocument(documentId(i), i % 3 ? QStringLiteral("p1") : QStringLiteral("p2"), 2)});
        ChatThreadPtr open = makeThread(QStringLiteral("t-open"), QStringLiteral("p1"), QStringLiteral("Aperta"), documentId(kBound));
        open = open->copyWith({.tabs = QList<PanelTab>{PanelTab::preview(documentId(kBound)), PanelTab::preview(documentId(kTabbed))},
                               .activeTab = [] { return std::optional<PanelTab>(PanelTab::preview(documentId(kTabbed))); }});
        w.threads = {{QStringLiteral("t-other"), makeThread(QStringLiteral("t-other"), QStringLiteral("p2"))},
                     {QStringLiteral("t-open"), open}};
        w.activeThreadId = QStringLiteral("t-open");
        return w;
    }

    // Every file of the data folder with its bytes and its time of change.
    QMap<QString, std::pair<QByteArray, QDateTime>> files() const
    {
        QMap<QString, std::pair<QByteArray, QDateTime>> all;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            all.insert(QDir(root).relativeFilePath(file), {f.readAll(), QFileInfo(file).lastModified()});
        }
        return all;
    }

    static QStringList idsOf(const StoredWorkspace& w)
    {
        QStringList ids;
        for (const auto& [id, document] : w.documents)
            ids.append(id);
        return ids;
    }

    std::shared_ptr<LocalStore> freshStore() { return std::shared_ptr<LocalStore>(makeStore()); }
};

TEST_F(WorkspaceStart, TheOpenThreadsDocumentsComeFirstAndTheWholeListFollowsInItsOrder)
{
    const StoredWorkspace original = large();
    WorkspaceRepository(freshStore()).save(original);

    WorkspaceRepository repo(freshStore());
    QList<DocumentPtr> shown;
    int hookCalls = 0;
    repo.setShownDocumentsHook([&](const QList<DocumentPtr>& documents) {
        ++hookCalls;
        shown = documents;
    });
    const StoredWorkspacePtr loaded = repo.load();
    ASSERT_TRUE(loaded);

    EXPECT_EQ(hookCalls, 1);
    // In the index's order: the tab's document stands before the bound one there.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0]->id(), documentId(kTabbed));
    EXPECT_EQ(shown[1]->id(), documentId(kBound));
    ASSERT_EQ(idsOf(*loaded), idsOf(original));
    for (qsizetype i = 0; i < loaded->documents.size(); ++i)
        EXPECT_EQ(loaded->documents[i].second->projectId(), original.documents[i].second->projectId()) << i;
    // The very objects the workspace holds: a render begun on them is the one the preview asks for.
    const auto at = [&](const QString& id) {
        for (const auto& [documentId, document] : loaded->documents)
            if (documentId == id)
                return document;
        return DocumentPtr();
    };
    EXPECT_EQ(shown[0], at(documentId(kTabbed)));
    EXPECT_EQ(shown[1], at(documentId(kBound)));
    EXPECT_EQ(shownDocument(*loaded), shown[0]) << "the active tab's document is the one the panel shows";
    EXPECT_EQ(shown[1]->pages().size(), 2u);
    EXPECT_EQ(repo.savedDocuments().size(), kDocuments);
}

TEST_F(WorkspaceStart, AThreadWithoutDocumentsReadsTheListAloneAndAMissingShownFileIsLeftOut)
{
    struct Case {
        const char* name;
        bool bound;
        bool removeBoundFile;
        int expectedShown;
    };
    const Case cases[] = {
        {"no document", false, false, 0},
        {"the bound file gone", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        StoredWorkspace w = large();
        if (!c.bound)
            w.threads[1].second = makeThread(QStringLiteral("t-open"), QStringLiteral("p1"));
        WorkspaceRepository(freshStore()).save(w);
        if (c.removeBoundFile) {
            ASSERT_TRUE(QFile::remove(path(QStringLiteral("documents/") + documentId(kBound) + QStringLiteral(".json"))));
        }

        WorkspaceRepository repo(freshStore());
        int shown = -1;
        repo.setShownDocumentsHook([&](const QList<DocumentPtr>& documents) { shown = int(documents.size()); });
        const StoredWorkspacePtr loaded = repo.load();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(shown, c.expectedShown == 0 ? -1 : c.expectedShown) << "told only of documents it found";
        EXPECT_EQ(loaded->documents.size(), kDocuments - (c.removeBoundFile ? 1 : 0));
    }
}

TEST_F(WorkspaceStart, ARestartThatChangesNothingRewritesNothing)
{
    WorkspaceRepository(freshStore()).save(large());
    const auto before = files();

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        WorkspaceRepository repo(freshStore());
        const StoredWorkspacePtr loaded = repo.load();
        ASSERT_TRUE(loaded);
        ASSERT_EQ(idsOf(*loaded), idsOf(large()));
        // The start's save and the one on closing.
        repo.save(*loaded);
        repo.saveInBackground(*loaded);
        repo.save(*loaded);
        EXPECT_FALSE(repo.store().hasUnsavedWrites());
    }
    EXPECT_EQ(files(), before) << "no file rewritten, not even the index";
}

TEST_F(WorkspaceStart, AfterARestartOnlyWhatChangedIsWrittenAndTheNextStartSeesIt)
{
    WorkspaceRepository(freshStore()).save(large());
    const auto before = files();
    const QString changedName = QStringLiteral("documents/") + documentId(kBound) + QStringLiteral(".json");

    struct Change {
        const char* name;
        std::function<StoredWorkspace(StoredWorkspace)> apply;
        QStringList rewritten;
    };
    const Change changes[] = {
        {"a shown document edited",
         [&](StoredWorkspace w) { return withDocument(w, makeDocument(documentId(kBound), QStringLiteral("p1"), 3)); },
         {changedName, QStringLiteral("workspace.json"), QStringLiteral("workspace.json.bak")}},
        {"another thread opened",
         [](StoredWorkspace w) {
             w.activeThreadId = QStringLiteral("t-other");
             return w;
         },
         {QStringLiteral("workspace.json"), QStringLiteral("workspace.json.bak")}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        WorkspaceRepository(freshStore()).save(large()); // back to the stored start
        const auto start = files();
        WorkspaceRepository repo(freshStore());
        const StoredWorkspacePtr loaded = repo.load();
        ASSERT_TRUE(loaded);
        const StoredWorkspace next = change.apply(*loaded);
        repo.save(next);

        const auto after = files();
        QStringList rewritten;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (start.value(it.key()) != it.value())
                rewritten.append(it.key());
        rewritten.sort();
        QStringList expected = change.rewritten;
        expected.sort();
        EXPECT_EQ(rewritten, expected);

        const StoredWorkspacePtr again = WorkspaceRepository(freshStore()).load();
        ASSERT_TRUE(again);
        EXPECT_EQ(WorkspaceRepository::toJson(*again).dump(), WorkspaceRepository::toJson(next).dump());
    }
    const auto end = files();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_TRUE(end.contains(it.key())) << qPrintable(it.key());
}

TEST_F(WorkspaceStart, AWriteThatFailedIsRetriedEvenWhenNothingChangedSince)
{
    WorkspaceRepository(freshStore()).save(large());
    WorkspaceRepository repo(freshStore());
    const StoredWorkspacePtr loaded = repo.load();
    ASSERT_TRUE(loaded);
    StoredWorkspace next = *loaded;
    next.activeThreadId = QStringLiteral("t-other");
    // A folder where the index's temporary file goes makes its write fail.
    put(QStringLiteral("workspace.json.tmp/inner"), "x");
    repo.save(next);
    EXPECT_TRUE(repo.store().hasUnsavedWrites());
    QDir(path(QStringLiteral("workspace.json.tmp"))).removeRecursively();

    repo.save(next);
    EXPECT_FALSE(repo.store().hasUnsavedWrites());
    const StoredWorkspacePtr again = WorkspaceRepository(freshStore()).load();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->activeThreadId, QStringLiteral("t-other"));
}

} // namespace
} // namespace quillory::testing
