#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString program = QStringLiteral(QUILLORY_BINARY_DIR "/quillory");

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The placeholder application asks nothing of the vault; keep any real
    // session bus of the machine out of the way all the same.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillory-test-bus");
    return env;
}

} // namespace

TEST(Program, ShowsItsWindowAfterTheFirstFrameAndExitsZeroWhenClosed)
{
    QProcess p;
    QProcessEnvironment env = offscreen();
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
}

TEST(Program, WithoutItsDataFolderItFailsWithCodeOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath("quillory");
    ASSERT_TRUE(QFile::copy(program, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.start(copy, {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("Failed to create view controller.")) << err.toStdString();
    EXPECT_TRUE(err.contains(QDir(dir.path()).filePath("data/libapp.so"))) << err.toStdString();
}
