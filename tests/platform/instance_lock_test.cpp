#include "core/platform/file_system_exception.h"
#include "core/platform/instance_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quillory {
namespace {

// A second process that holds (or fails to take) the lock of one folder.
class LockHolder {
public:
    explicit LockHolder(const QString& folder)
    {
        process_.setProgram(QStringLiteral(QUILLORY_LOCK_HOLDER));
        process_.setArguments({folder});
        process_.start();
    }

    ~LockHolder()
    {
        release();
    }

    // The first line the holder reports: "locked" or "failed: …".
    QString report()
    {
        while (!process_.canReadLine() && process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(10000);
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    // Ends the holder (it lets go of the lock when it ends) and gives its exit code.
    int release()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(10000))
                process_.kill();
            process_.waitForFinished(10000);
        }
        return process_.exitCode();
    }

private:
    QProcess process_;
};

TEST(InstanceLock, anotherProcessHoldingTheLockMakesAcquireFailAndChangesNothing)
{
    QTemporaryDir dir;
    LockHolder holder(dir.path());
    ASSERT_EQ(holder.report(), QStringLiteral("locked"));
    const QString lockFile = dir.filePath(QStringLiteral("desktop.lock"));
    const QDateTime modified = QFileInfo(lockFile).lastModified();

    EXPECT_THROW(InstanceLock::acquire(dir.path()), FileSystemException);
    try {
        InstanceLock::acquire(dir.path());
    } catch (const FileSystemException& failure) {
        EXPECT_EQ(failure.path(), lockFile);
    }
    const QFileInfo after(lockFile);
    EXPECT_EQ(after.size(), 0);
    EXPECT_EQ(after.lastModified(), modified);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"desktop.lock"});

    // Once the other process is gone, the lock is free again.
    EXPECT_EQ(holder.release(), 0);
    EXPECT_NO_THROW(InstanceLock::acquire(dir.path()));
}

TEST(InstanceLock, aLockHeldHereKeepsASecondProcessOutUntilItIsDropped)
{
    QTemporaryDir dir;
    auto lock = InstanceLock::acquire(dir.path());
    {
        LockHolder second(dir.path());
        EXPECT_TRUE(second.report().startsWith(QStringLiteral("failed: ")));
        EXPECT_EQ(second.release(), 3);
    }
    EXPECT_EQ(QFileInfo(lock->file()).size(), 0);
    lock.reset();
    LockHolder third(dir.path());
    EXPECT_EQ(third.report(), QStringLiteral("locked"));
}

TEST(InstanceLock, aMissingFolderIsCreatedWithItsParents)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("a/b/Quillory"));
    const auto lock = InstanceLock::acquire(folder);
    EXPECT_EQ(lock->file(), folder + QStringLiteral("/desktop.lock"));
    EXPECT_TRUE(QFileInfo(lock->file()).isFile());
}

TEST(InstanceLock, anExistingLockFileIsNotTruncated)
{
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("desktop.lock")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    const auto lock = InstanceLock::acquire(dir.path());
    EXPECT_EQ(QFileInfo(lock->file()).size(), 4);
}

TEST(InstanceLock, aFolderThatCannotBeCreatedIsAFileSystemFailure)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(InstanceLock::acquire(dir.filePath(QStringLiteral("file/Quillory"))), FileSystemException);
}

TEST(InstanceLock, aMovedDataFolderIsLockedBesideTheApplicationDataFolder)
{
    struct Case {
        const char* name;
        QString data; // QUILLORY_DATA; empty: not set
        QStringList expected;
    };
    QTemporaryDir home;
    const QString appData = home.filePath(QStringLiteral("config/Quillory"));
    // Another copy's application-data folder, its lock file left there.
    const QString other = home.filePath(QStringLiteral("other/Quillory"));
    ASSERT_TRUE(QDir().mkpath(other));
    QFile otherLock(other + QStringLiteral("/desktop.lock"));
    ASSERT_TRUE(otherLock.open(QIODevice::WriteOnly));
    otherLock.close();
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("bare"))));
    const Case cases[] = {
        {"the usual place", QString(), {appData}},
        {"the usual place, spelled out", appData + QStringLiteral("/data"), {appData}},
        {"the usual place, spelled otherwise", appData + QStringLiteral("/./data/"), {appData}},
        {"another folder", home.filePath(QStringLiteral("elsewhere")), {appData, home.filePath(QStringLiteral("elsewhere"))}},
        {"the application-data folder itself", appData, {appData}},
        {"another copy's usual data folder", other + QStringLiteral("/data"), {appData, other, other + QStringLiteral("/data")}},
        {"the same, spelled otherwise", other + QStringLiteral("/../Quillory/data/"),
         {appData, other, other + QStringLiteral("/../Quillory/data/")}},
        {"a folder named data with no lock beside it", home.filePath(QStringLiteral("bare/data")),
         {appData, home.filePath(QStringLiteral("bare/data"))}},
        {"beside a lock but named otherwise", other + QStringLiteral("/documents"), {appData, other + QStringLiteral("/documents")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        if (!c.data.isEmpty())
            env.insert(QStringLiteral("QUILLORY_DATA"), c.data);
        EXPECT_EQ(InstanceLock::foldersToLock(env), c.expected);
    }
}

TEST(InstanceLock, theProcessLockIsTakenOnlyOnceAndWholly)
{
    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir data;
    {
        // Another copy holds the data folder: this one holds nothing, not even
        // the application-data folder it could lock.
        LockHolder other(data.path());
        ASSERT_EQ(other.report(), QStringLiteral("locked"));
        EXPECT_THROW(InstanceLock::holdForProcess({first.path(), data.path()}), FileSystemException);
        EXPECT_FALSE(InstanceLock::heldForProcess());
        LockHolder free(first.path());
        EXPECT_EQ(free.report(), QStringLiteral("locked"));
    }
    InstanceLock::holdForProcess({first.path()});
    EXPECT_TRUE(InstanceLock::heldForProcess());
    InstanceLock::holdForProcess({second.path()});
    EXPECT_FALSE(QFileInfo::exists(second.filePath(QStringLiteral("desktop.lock"))));
    LockHolder other(first.path());
    EXPECT_TRUE(other.report().startsWith(QStringLiteral("failed: ")));
}

} // namespace
} // namespace quillory
