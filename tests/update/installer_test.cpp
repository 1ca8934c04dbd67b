/*
 * Checks how the installer hands an update over to its script and how the launcher runs such a
 * process. The WindowsInstaller tests use a recording launcher and a fake clock: no script runs,
 * and the waits for its ready file pass only as a test advances the clock. The
 * ScriptProcessLauncher tests start real /bin/sh children and watch them by process id, so they
 * need a POSIX system. Folders and logs lie in temporary directories that go away with each test.
 */
#include "qt_print.h"
#include "update_harness.h"

#include "support/await_task.h"

#include "core/platform/file_system_exception.h"
#include "features/update/install_script.h"
#include "features/update/process_error.h"
#include "features/update/script_process_launcher.h"
#include "features/update/windows_installer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace quillory {
namespace {

using testing::awaitTask;
using testing::RecordingLauncher;
using testing::waitUntil;

// The installer is built from the home folder, the launcher and the clock, so it must stay
// declared after them; it is then also destroyed before them.
struct InstallerFixture {
    QTemporaryDir home;
    FakeScheduler clock;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    // The tests find these values again in the script's arguments: 321 as -AppPid and the file
    // name quillory.exe as -Exe. The folder of the path is the install target.
    WindowsInstaller installer{QDir(home.path()).filePath(QStringLiteral("app/quillory.exe")), launcher, 321, clock};

    QString work() const { return QDir(home.path()).filePath(QStringLiteral("updates/work")); }
    QString log() const { return QDir(home.path()).filePath(QStringLiteral("logs/update.log")); }
    QString ready() const { return QDir(work()).filePath(QStringLiteral("ready")); }

    Task<std::shared_ptr<InstallerProcess>> launch()
    {
        // No test creates this archive. The checksum is 64 times the letter a, which has the form
        // of a SHA-256 in hex but belongs to no real file.
        return installer.launch(QDir(home.path()).filePath(QStringLiteral("updates/jelvor-windows-2-b15.zip")),
                                QString(64, QLatin1Char('a')), log(), work());
    }
};

TEST(WindowsInstaller, TheProbeFileTellsAWritableFolderAndDoesNotRemain)
{
    QTemporaryDir folder;
    EXPECT_TRUE(Installer::canWrite(folder.path()));
    // Hidden entries are listed too, so a probe file with a leading dot would also be noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_FALSE(Installer::canWrite(QDir(folder.path()).filePath(QStringLiteral("missing/deeper"))));

    InstallerFixture f;
    QDir().mkpath(QDir(f.home.path()).filePath(QStringLiteral("app")));
    EXPECT_EQ(f.installer.target(), QDir(f.home.path()).filePath(QStringLiteral("app")));
    EXPECT_EQ(f.installer.problem(), std::nullopt);
    WindowsInstaller readOnly(QStringLiteral("/proc/quillory.exe"), f.launcher, 1, f.clock);
    // Whether /proc refuses new files depends on the system and the user, so the refusal is
    // expected only where the probe itself reports it.
    if (!Installer::canWrite(QStringLiteral("/proc"))) {
        EXPECT_EQ(readOnly.problem(), InstallProblem::notWritable);
    }
}

TEST(WindowsInstaller, WritesTheScriptRemovesAnOldReadyFileAndReturnsOnceTheScriptAcknowledges)
{
    InstallerFixture f;
    QDir().mkpath(f.work());
    // A ready file left by an earlier run would look like the acknowledgement of the new script,
    // before that script had done anything.
    QFile stale(f.ready());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    QFile oldScript(QDir(f.work()).filePath(QStringLiteral("install.ps1")));
    ASSERT_TRUE(oldScript.open(QIODevice::WriteOnly));
    oldScript.write("old");
    oldScript.close();

    const std::shared_ptr<InstallerProcess> process = awaitTask(f.launch());
    EXPECT_EQ(process, f.launcher->process);
    ASSERT_EQ(f.launcher->starts.size(), 1);
    // Recorded by the launcher at the moment of the start, so it proves that the old file was
    // removed before the script ran and not merely at some time during the launch.
    EXPECT_FALSE(f.launcher->starts.first().readyFileExistedAtStart);
    EXPECT_FALSE(QFileInfo::exists(f.ready()));
    QFile script(QDir(f.work()).filePath(QStringLiteral("install.ps1")));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), installScript());
    // The test never made the logs folder; the launch did.
    EXPECT_TRUE(QFileInfo(f.log()).dir().exists());
    EXPECT_EQ(f.launcher->argument(QStringLiteral("-AppPid")), QStringLiteral("321"));
    EXPECT_EQ(f.launcher->argument(QStringLiteral("-Exe")), QStringLiteral("quillory.exe"));
}

TEST(WindowsInstaller, AScriptThatNeverAcknowledgesIsKilledAfterAHundredWaitsOf100ms)
{
    InstallerFixture f;
    f.launcher->behaviour = RecordingLauncher::Behaviour::stayQuiet;
    auto launching = f.launch();
    QString failure;
    bool done = false;
    // A coroutine lambda reaches its captures through the closure object, so the lambda is kept in
    // a named variable that outlives the task. done is set after success and after a ProcessError
    // alike; failure stays empty unless the error came.
    auto watch = [&]() -> Task<> {
        try {
            co_await std::move(launching);
        } catch (const ProcessError& e) {
            failure = QString::fromUtf8(e.what());
        }
        done = true;
    };
    auto running = watch();
    // After 99 waits the launch is still pending and nothing has been killed; the hundredth wait
    // ends it. At 100 ms each that is 9.9 s and then 10 s on the fake clock.
    f.clock.advance(99 * WindowsInstaller::acknowledgeWaitMs);
    EXPECT_FALSE(done);
    EXPECT_EQ(f.launcher->process->kills, 0);
    f.clock.advance(WindowsInstaller::acknowledgeWaitMs);
    EXPECT_TRUE(done);
    EXPECT_EQ(failure, QStringLiteral("Updater did not acknowledge startup (powershell.exe)"));
    EXPECT_EQ(f.launcher->process->kills, 1);
}

TEST(WindowsInstaller, AWorkFolderThatCannotBeMadeFailsBeforeAnythingStarts)
{
    InstallerFixture f;
    // A plain file stands where the updates folder should be, so updates/work cannot be created
    // below it.
    QFile blocker(QDir(f.home.path()).filePath(QStringLiteral("updates")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(awaitTask(f.launch()), FileSystemException);
    EXPECT_TRUE(f.launcher->starts.isEmpty());
}

bool alive(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
    // but was not yet reaped still counts as existing.
    return ::kill(pid_t(pid), 0) == 0;
}

TEST(ScriptProcessLauncher, AppendsTheScriptsOutputToTheLogAndCanKillIt)
{
    QTemporaryDir folder;
    const QString log = QDir(folder.path()).filePath(QStringLiteral("update.log"));
    // The log begins with a line of its own, so a launcher that truncated the file instead of
    // appending would be caught.
    QFile existing(log);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("2025-03-01T10:00:00.000+01:00 restarting\n");
    existing.close();

    ScriptProcessLauncher launcher;
    // The shell writes one line to each stream, then exec replaces it with sleep, so the reported
    // pid is that of the sleeping process and the kill reaches it directly.
    const auto process = awaitTask(launcher.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("printf 'out\\n'; printf 'err\\n' >&2; exec sleep 30")}, log));
    ASSERT_GT(process->pid(), 0);
    // Three line breaks: the one already in the log plus one from each stream.
    EXPECT_TRUE(waitUntil([&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') == 3;
    }));
    QFile read(log);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QByteArray text = read.readAll();
    EXPECT_TRUE(text.startsWith("2025-03-01T10:00:00.000+01:00 restarting\n"));
    EXPECT_TRUE(text.contains("out\n"));
    EXPECT_TRUE(text.contains("err\n"));

    EXPECT_TRUE(alive(process->pid()));
    process->kill();
    // A killed child lingers until it is reaped, so alive() alone might stay true. With WNOHANG,
    // waitpid gives 0 while the child runs, its pid once reaped here, and -1 if it was reaped
    // elsewhere.
    EXPECT_TRUE(waitUntil([&] { return !alive(process->pid()) || ::waitpid(pid_t(process->pid()), nullptr, WNOHANG) != 0; }));
}

TEST(ScriptProcessLauncher, DroppingTheHandleLeavesTheScriptRunning)
{
    QTemporaryDir folder;
    const QString log = QDir(folder.path()).filePath(QStringLiteral("update.log"));
    // Kept outside the block because the handle is gone afterwards; the test needs the number to
    // check on the process and to end it itself.
    qint64 pid = 0;
    {
        ScriptProcessLauncher launcher;
        const auto process =
            awaitTask(launcher.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 30")}, log));
        pid = process->pid();
    }
    // Leaves time for a kill on destruction, if there were one, to show.
    testing::spinFor(50);
    EXPECT_TRUE(alive(pid));
    ::kill(pid_t(pid), SIGKILL);
}

TEST(ScriptProcessLauncher, AProgramThatCannotStartFailsWithAProcessError)
{
    QTemporaryDir folder;
    ScriptProcessLauncher launcher;
    // Caught by hand, since the test also checks which program the error names.
    try {
        (void)awaitTask(launcher.start(QStringLiteral("/nonexistent/powershell.exe"), {},
                                       QDir(folder.path()).filePath(QStringLiteral("update.log"))));
        FAIL() << "started";
    } catch (const ProcessError& e) {
        EXPECT_EQ(e.executable(), QStringLiteral("/nonexistent/powershell.exe"));
    }
}

} // namespace
} // namespace quillory
