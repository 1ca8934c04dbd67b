/*
 * Checks the store against failures of a real file system: a tmpfs too small for the write, and a
 * folder that the kernel keeps from changing. Two guard classes set up these conditions and take
 * them down again, and a test skips itself when the machine does not allow them. The tests then
 * follow a failed write through its exception or notice, the list of pending writes and the bytes
 * left on disk, where the old content has to be whole.
 */
#include "store_fixture.h"
#include "workspace_builders.h"

#include "features/workspace/workspace_repository.h"

#include <QProcess>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace quillory::testing {
namespace {

// A real, tiny file system: a size-limited tmpfs mounted over a temporary
// folder for the life of the object. Needs the right to mount (root).
class SmallDisk {
public:
    // A failed mount does not throw. It leaves mounted() false, so the test can skip, and keeps
    // the system's reason as text at once, before another call can change errno.
    explicit SmallDisk(const char* size)
    {
        if (!dir_.isValid())
            return;
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~SmallDisk()
    {
        // Runs before dir_ is destroyed, so the temporary folder is already unmounted when it is
        // deleted. The detaching form works even if a file on the disk is still open.
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    std::string error_;
};

// Makes a folder immutable (no new names, no renames, no deletions, even for
// root) for the life of the object.
class ImmutableFolder {
public:
    explicit ImmutableFolder(QString path) : path_(std::move(path))
    {
        // A chattr that is missing, crashes or is refused gives a result other than 0, so all of
        // these end as "not set".
        set_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~ImmutableFolder()
    {
        // An immutable folder cannot be emptied. The object therefore has to be declared after the
        // QTemporaryDir it works in, so that it is destroyed first and the folder can be deleted.
        if (set_)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
    }
    bool set() const { return set_; }

private:
    QString path_;
    bool set_ = false;
};

Json bigPayload(int bytes) { return Json{{"text", std::string(std::size_t(bytes), 'x')}}; }

// What text(true) gives; text(false) gives the English wording. The part in parentheses is the
// system's own message.
const QString kFullItalian = QStringLiteral(
    "Non riesco a salvare il lavoro sul disco (No space left on device). Le modifiche restano aperte: riprovo alla prossima modifica.");

TEST(FullDisk, AFailedWriteReportsTheBannerAndLeavesTheOldFilesWhole)
{
    SmallDisk disk("256k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.error() << ")";
    LocalStore store(disk.path());
    // Two writes, so that there is a copy: the second leaves n = 2 in the index and n = 1 in
    // workspace.json.bak.
    store.writeWorkspace(Json{{"n", 1}});
    store.writeWorkspace(Json{{"n", 2}});
    store.writeDocument(QStringLiteral("d"), Json{{"old", true}});
    const QByteArray oldDocument = LocalStore::encode(Json{{"old", true}});

    try {
        // The payload is 1 MiB on a disk of 256 KiB, so the write must fail partway however little
        // else is stored.
        store.writeDocument(QStringLiteral("d"), bigPayload(1024 * 1024));
        FAIL() << "the write should not fit";
    } catch (const FileSystemException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No space left on device"));
        store.saveFailed(e);
    }
    EXPECT_EQ(store.notices().value()->text(true), kFullItalian);
    EXPECT_TRUE(store.pendingWrites().contains(QStringLiteral("documents/d.json")));
    QFile doc(QDir(disk.path()).filePath(QStringLiteral("documents/d.json")));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    EXPECT_EQ(doc.readAll(), oldDocument);
    EXPECT_FALSE(QFileInfo::exists(QDir(disk.path()).filePath(QStringLiteral("documents/d.json.tmp"))))
        << "the partial temporary file does not keep the space";

    // The index, with its copy, survives a failed index write too.
    EXPECT_THROW(store.writeWorkspace(bigPayload(1024 * 1024)), FileSystemException);
    // The index still holds 2 and its copy 1. Had the failed write already renewed the copy, it
    // would hold 2 as well and the older state would be lost.
    EXPECT_EQ(store.readWorkspace()->at("n"), 2);
    QFile copy(QDir(disk.path()).filePath(QStringLiteral("workspace.json.bak")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), LocalStore::encode(Json{{"n", 1}}));

    // Once there is room again, the same write goes through.
    store.writeDocument(QStringLiteral("d"), bigPayload(1000));
    // A successful write takes its own file off the list. The document has gone through now, but
    // the index write that failed above was not repeated and stays pending.
    EXPECT_EQ(store.pendingWrites(), QSet<QString>{QStringLiteral("workspace.json")});
}

TEST(FullDisk, AWorkspaceSaveThatDoesNotFitKeepsTheLastSavedWorkspace)
{
    SmallDisk disk("512k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.error() << ")";
    auto store = std::make_shared<LocalStore>(disk.path());
    WorkspaceRepository repo(store);
    StoredWorkspace w;
    w.projects = {std::make_shared<const Project>(QStringLiteral("p"), QStringLiteral("Studio"))};
    w.documents = {{QStringLiteral("small"), makeDocument(QStringLiteral("small"), QStringLiteral("p"))}};
    repo.save(w);

    StoredWorkspace bigger = withDocument(w, makeDocument(QStringLiteral("huge"), QStringLiteral("p"), 200, 40));
    // Unlike a direct write to the store, this save does not throw when the disk is full; the
    // failure has to be read from the store's notice.
    repo.save(bigger);
    ASSERT_TRUE(store->notices().value());
    EXPECT_EQ(store->notices().value()->text(true), kFullItalian);

    // A new store and repository on the same folder, so that the result comes from the disk and
    // not from what the first pair holds in memory.
    WorkspaceRepository reader(std::make_shared<LocalStore>(disk.path()));
    const StoredWorkspacePtr loaded = reader.load();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->documents.size(), 1);
    EXPECT_EQ(loaded->documents[0].first, QStringLiteral("small"));
}

TEST(UnwritableFolder, AFailedWriteLeavesTheOldFileAndIsReported)
{
    QTemporaryDir dir;
    LocalStore store(dir.path());
    store.writeDocument(QStringLiteral("d"), Json{{"old", true}});
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("documents"));
    // The flag on the folder blocks new names, renames and deletions, but not writing into the
    // existing d.json. The failure below therefore also shows that the store does not overwrite
    // that file in place.
    ImmutableFolder frozen(folder);
    if (!frozen.set())
        GTEST_SKIP() << "chattr +i is not available here";

    try {
        store.writeDocument(QStringLiteral("d"), Json{{"old", false}});
        FAIL() << "an immutable folder takes no new file";
    } catch (const FileSystemException& e) {
        store.saveFailed(e);
    }
    EXPECT_EQ(store.notices().value()->text(false),
              QStringLiteral("Cannot save your work to disk (Operation not permitted). Your changes stay open: I will try again at the next change."));
    // Deleting needs a change to the folder too, so it fails with the same exception, and the
    // store goes on reporting unsaved writes.
    EXPECT_THROW(store.deleteDocument(QStringLiteral("d")), FileSystemException);
    EXPECT_TRUE(store.hasUnsavedWrites());
    QFile doc(QDir(folder).filePath(QStringLiteral("d.json")));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    EXPECT_EQ(doc.readAll(), LocalStore::encode(Json{{"old", true}}));
}

TEST(UnwritableFolder, AFileThatCannotBeMovedAsideHoldsTheStore)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("documents"));
    QDir().mkpath(folder);
    {
        QFile f(QDir(folder).filePath(QStringLiteral("d.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Not JSON, so the store would want to move this file aside. The folder is frozen only
        // after the file is in it, and then the rename is refused.
        f.write("garbage");
    }
    ImmutableFolder frozen(folder);
    if (!frozen.set())
        GTEST_SKIP() << "chattr +i is not available here";
    QStringList lines;
    // Set up before the store exists, so that no line it prints can be missed.
    ScopedDebugCapture capture([&](const QString& line) { lines.append(line); });
    LocalStore store(dir.path());

    EXPECT_FALSE(store.readDocument(QStringLiteral("d")).has_value());
    // With the file neither readable nor moved away, the store goes on hold, so a later save
    // cannot replace content that was never read.
    EXPECT_TRUE(store.heldUnreadable());
    EXPECT_TRUE(store.notices().value() && store.notices().value()->isA<UnreadableNotice>());
    EXPECT_EQ(store.notices().value()->text(false),
              QStringLiteral("Cannot read part of your saved work (Operation not permitted): another program may have it open. I show what I could read, but changes are not saved until you reopen Quillory."));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Quillory: cannot read documents/d.json now: ")));
}

} // namespace
} // namespace quillory::testing
