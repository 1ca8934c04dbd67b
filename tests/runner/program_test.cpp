#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString program = QStringLiteral(QUILLORY_BINARY_DIR "/quillory");

// The program offscreen, with its home, configuration and data folders in
// `home` (never the user's own).
QProcessEnvironment offscreen(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("share"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_STATE_HOME", home.filePath("state"));
    env.insert("QUILLORY_DATA", home.filePath("data"));
    env.remove("APPDATA");
    env.remove("USERPROFILE");
    // The tests here ask nothing of the vault; keep any real session bus of
    // the machine out of the way all the same.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillory-test-bus");
    return env;
}

// Reads the program's output (both streams, merged) until it holds `line`.
bool waitForLine(QProcess& p, QString& output, const QString& line, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!output.contains(line)) {
        if (clock.elapsed() > timeoutMs || p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(200);
        output += QString::fromLocal8Bit(p.readAll());
    }
    return true;
}

// Starts the program with `env`, its output merged into `output`, and waits
// until the application frame says it runs.
::testing::AssertionResult startsTheApplication(QProcess& p, const QProcessEnvironment& env, QString& output)
{
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return ::testing::AssertionFailure() << "the program did not start";
    // The application frame writes its start to the debug output once it runs.
    if (!waitForLine(p, output, "Quillory: start: ", 60000))
        return ::testing::AssertionFailure() << "no start line\n" << output.toStdString();
    return ::testing::AssertionSuccess();
}

// Starts a copy that must find the lock taken: it shows only the lock view,
// which ends at one close (`signal` 0) or at the signal, with code 0.
void expectOnlyTheLockView(QProcessEnvironment env, int signal)
{
    env.insert("QUILLORY_DIAG_FIRST_FRAME", "1");
    if (!signal)
        env.insert("QUILLORY_DIAG_CLOSE_AFTER_FIRST_FRAME", "1");
    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(program, {});
    QString output;
    ASSERT_TRUE(waitForLine(second, output, "quillory: first frame after", 60000)) << output.toStdString();
    if (signal) {
        ASSERT_EQ(::kill(pid_t(second.processId()), signal), 0);
    }
    const bool ended = second.waitForFinished(15000);
    if (!ended)
        second.kill();
    ASSERT_TRUE(ended) << "the lock view did not end\n" << output.toStdString();
    output += QString::fromLocal8Bit(second.readAll());
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(second.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("Quillory: start: ")) << "only the lock view starts\n" << output.toStdString();
}

} // namespace

TEST(Program, ShowsItsWindowAfterTheFirstFrameAndExitsZeroWhenClosed)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess p;
    QProcessEnvironment env = offscreen(home);
    env.insert("QUILLORY_DIAG_FIRST_FRAME", "1");
    env.insert("QUILLORY_DIAG_CLOSE_AFTER_FIRST_FRAME", "1");
    p.setProcessEnvironment(env);
    p.start(program, {"ignored", "è-argument"});
    ASSERT_TRUE(p.waitForFinished(60000)) << "did not end after its window was closed";
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QRegularExpression("quillory: first frame after \\d+ ms, resident \\d+ kB")))
        << err.toStdString();
    EXPECT_TRUE(QFile::exists(home.filePath("config/Quillory/desktop.lock"))) << "its data went elsewhere";
}

TEST(Program, InterruptAndTerminateCloseItAsTheWindowDoesSavingFirst)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcess p;
        QString err;
        ASSERT_TRUE(startsTheApplication(p, offscreen(home), err));

        ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
        ASSERT_TRUE(p.waitForFinished(60000)) << "the signal did not end it";
        err += QString::fromLocal8Bit(p.readAll());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains("lifecycle: detached")) << "the application's own exit ran\n" << err.toStdString();
        // Without a key the sign-in form is all there is: the workspace is
        // read only by the shell, so nothing of it is written either.
        EXPECT_FALSE(QFile::exists(home.filePath("data/workspace.json"))) << "nothing was read, nothing to save";
        EXPECT_TRUE(QFile::exists(home.filePath("config/Quillory/desktop.lock")));
    }
}

TEST(Program, ASecondCopyShowsOnlyTheLockViewWhichEndsAtOneCloseOrASignal)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess first;
    QString firstOutput;
    ASSERT_TRUE(startsTheApplication(first, offscreen(home), firstOutput));

    struct Copy {
        const char* name;
        bool ownConfiguration; // another configuration folder, the same data folder
        int signal;            // 0: closed as the close button does
    };
    const Copy copies[] = {
        {"same folders, closed", false, 0},
        {"same folders, SIGTERM", false, SIGTERM},
        {"same folders, SIGINT", false, SIGINT},
        {"same data folder only, closed", true, 0},
        {"same data folder only, SIGTERM", true, SIGTERM},
    };
    for (const Copy& c : copies) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = offscreen(home);
        if (c.ownConfiguration)
            env.insert("XDG_CONFIG_HOME", home.filePath(QStringLiteral("other-config")));
        expectOnlyTheLockView(env, c.signal);
    }
    // The first copy ran on untouched.
    EXPECT_EQ(first.state(), QProcess::Running);
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.filePath("data/desktop.lock"))) << "the moved data folder is locked too";
}

TEST(Program, ACopyWhoseMovedDataFolderIsAnotherCopysUsualOneShowsOnlyTheLockView)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The first copy on its usual folders: its data folder lies in its
    // application-data folder, whose lock alone it takes.
    QProcessEnvironment firstEnv = offscreen(home);
    firstEnv.remove("QUILLORY_DATA");
    QProcess first;
    QString firstOutput;
    ASSERT_TRUE(startsTheApplication(first, firstEnv, firstOutput));
    const QString firstData = home.filePath("config/Quillory/data");

    {
        SCOPED_TRACE("its own configuration folder, the first copy's data folder");
        QProcessEnvironment env = offscreen(home);
        env.insert("XDG_CONFIG_HOME", home.filePath("other-config"));
        env.insert("QUILLORY_DATA", firstData);
        expectOnlyTheLockView(env, 0);
    }
    EXPECT_FALSE(QFile::exists(firstData + "/desktop.lock")) << "the usual data folder gets no lock file of its own";
    EXPECT_EQ(first.state(), QProcess::Running);
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);

    // With the first copy gone, the same copy runs on those files.
    QProcessEnvironment env = offscreen(home);
    env.insert("XDG_CONFIG_HOME", home.filePath("other-config"));
    env.insert("QUILLORY_DATA", firstData);
    env.insert("QUILLORY_DIAG_CLOSE_AFTER_FIRST_FRAME", "1");
    QProcess again;
    again.setProcessEnvironment(env);
    again.setProcessChannelMode(QProcess::MergedChannels);
    again.start(program, {});
    ASSERT_TRUE(again.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(again.readAll());
    EXPECT_EQ(again.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Quillory: start: ")) << output.toStdString();
}

TEST(Program, WithoutItsDataFolderItFailsWithCodeOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath("quillory");
    ASSERT_TRUE(QFile::copy(program, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess p;
    p.setProcessEnvironment(offscreen(dir));
    p.start(copy, {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Failed to create view controller.")) << err.toStdString();
    EXPECT_TRUE(err.contains(QDir(dir.path()).filePath("data/libapp.so"))) << err.toStdString();
}

// Every test program (the test main sees to it) runs with user folders of
// its own, so neither it nor a program it starts touches the user's data.
TEST(TestEnvironment, TheUserFoldersAreTemporaryAndNothingLeadsToTheUsersData)
{
    const QString home = qEnvironmentVariable("HOME");
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_TRUE(user);
    EXPECT_NE(QDir(home).canonicalPath(), QDir(QString::fromLocal8Bit(user->pw_dir)).canonicalPath());
    EXPECT_TRUE(QDir(home).canonicalPath().startsWith(QDir(QDir::tempPath()).canonicalPath())) << home.toStdString();
    EXPECT_TRUE(QDir(home).exists());
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), home + "/.config");
    EXPECT_EQ(qEnvironmentVariable("XDG_DATA_HOME"), home + "/.local/share");
    EXPECT_EQ(qEnvironmentVariable("XDG_CACHE_HOME"), home + "/.cache");
    EXPECT_EQ(qEnvironmentVariable("XDG_STATE_HOME"), home + "/.local/state");
    for (const char* moved : {"APPDATA", "USERPROFILE", "QUILLORY_DATA", "QUILLORY_URL", "QUILLORY_TOKEN"})
        EXPECT_FALSE(qEnvironmentVariableIsSet(moved)) << moved;
}
