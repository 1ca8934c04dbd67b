/*
 * Runs DiagnosticLog against real files in a temporary folder and checks paths, line format,
 * rotation and behaviour when writing fails. The fixture points APPDATA in a private environment
 * at that folder, so the log resolves its path there and not in the user's profile. Each add has
 * two visible effects, a line in the file and an echo to debug output, and the tests compare both
 * through readAll and the captured list. Rotation and failure cases prepare the disk with
 * writeBytes or mkpath before the first add, because that call is what touches the file system.
 */
#include "core/platform/debug_output.h"
#include "core/platform/diagnostic_log.h"
#include "core/time/date_time.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory {
namespace {

// A file that cannot be opened gives an empty array, so a missing file and an empty one look the
// same to the caller.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, since opening a QFile does not. A failed ASSERT leaves only
// this helper, not the calling test. The file closes on return, so the bytes are on disk before
// the log looks at the size.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Reads the fields as local time, so the expected text in a test holds in whatever time zone the
// machine uses. QTime stops at milliseconds, so the microseconds are added after scaling: 123 ms
// and 456 extra give a fraction of .123456.
std::int64_t localMicros(int year, int month, int day, int h, int m, int s, int ms, int extraMicros)
{
    const QDateTime local(QDate(year, month, day), QTime(h, m, s, ms), Qt::LocalTime);
    return local.toMSecsSinceEpoch() * 1000 + extraMicros;
}

class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        env.insert(QStringLiteral("APPDATA"), dir.path());
    }

    // Opens a new log object on every call; tests that add several lines keep one and reuse it.
    DiagnosticLog log(const QString& name = QStringLiteral("window.log")) const { return DiagnosticLog::open(name, env); }

    QTemporaryDir dir;
    QProcessEnvironment env;
    QStringList debug;
    // Declared after debug because its callback appends there: members are destroyed in reverse
    // order, so the capture ends while the list still exists.
    ScopedDebugCapture capture{[this](const QString& line) { debug << line; }};
};

TEST_F(DiagnosticLogTest, openNamesTheFileInLogsAndCreatesNothing)
{
    const auto made = log(QStringLiteral("update.log"));
    EXPECT_EQ(made.file(), dir.path() + QStringLiteral("/Quillory/logs/update.log"));
    // Opening must not even create the application folder; that waits until a line is added.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/Quillory")));
}

TEST_F(DiagnosticLogTest, eachLineIsLocalTimeBlankMessage)
{
    // The clock is fixed at whole milliseconds, so the first stamp ends in .123, and 456
    // microseconds later the second ends in .123456.
    ManualClock clock(localMicros(2026, 3, 4, 5, 6, 7, 123, 0));
    ScopedClock scoped(clock);
    const auto made = log();
    made.add(QStringLiteral("start: linux 6.1"));
    clock.advanceMicros(456); // microseconds show only when they are not zero
    made.add(QStringLiteral("two\nlines"));
    EXPECT_EQ(readAll(made.file()), QByteArray("2026-03-04T05:06:07.123 start: linux 6.1\n"
                                               "2026-03-04T05:06:07.123456 two\nlines\n"));
    // The echo carries a prefix in place of the time and no added line end. A line break inside a
    // message is kept as it is in both outputs.
    EXPECT_EQ(debug, (QStringList{QStringLiteral("Quillory: start: linux 6.1"), QStringLiteral("Quillory: two\nlines")}));
}

TEST_F(DiagnosticLogTest, messagesAreWrittenAsUtf8)
{
    const auto made = log();
    made.add(QStringLiteral("finestra: è già aperta"));
    // Only the end is compared because the real clock supplies the stamp here.
    EXPECT_TRUE(readAll(made.file()).endsWith(QStringLiteral(" finestra: è già aperta\n").toUtf8()));
}

TEST_F(DiagnosticLogTest, rotatesOnlyAFileLongerThanTheLimit)
{
    struct Case {
        qint64 size;
        bool rotates;
    };
    // The sizes lie one byte below, at and one byte above the limit of 262144, which shows that
    // the comparison is strictly greater. Each size has its own file name, so no case sees files
    // left by another.
    for (const Case c : {Case{262143, false}, Case{262144, false}, Case{262145, true}}) {
        const auto made = log(QStringLiteral("size-%1.log").arg(c.size));
        const QByteArray before(c.size, 'x');
        writeBytes(made.file(), before);
        // An existing copy shows both outcomes: rotation replaces it with the former log, and
        // without rotation it stays untouched.
        writeBytes(made.file() + QStringLiteral(".1"), "older copy\n");
        made.add(QStringLiteral("next"));
        const QByteArray now = readAll(made.file());
        if (c.rotates) {
            EXPECT_EQ(readAll(made.file() + QStringLiteral(".1")), before) << c.size;
            // After rotation the log starts afresh, so it holds the new line alone.
            EXPECT_TRUE(now.endsWith(" next\n") && now.count('\n') == 1) << c.size;
        } else {
            EXPECT_EQ(readAll(made.file() + QStringLiteral(".1")), QByteArray("older copy\n")) << c.size;
            EXPECT_TRUE(now.startsWith(before) && now.endsWith(" next\n")) << c.size;
        }
    }
}

TEST_F(DiagnosticLogTest, aFileJustOverTheLimitAfterALineRotatesBeforeTheFollowingOne)
{
    const auto made = log();
    // The size is checked before writing, so the first line takes the file past 262144 bytes
    // without moving it, and only the second add sees it as too long.
    writeBytes(made.file(), QByteArray(262144, 'x'));
    made.add(QStringLiteral("first")); // exactly at the limit: appended
    EXPECT_FALSE(QFileInfo::exists(made.file() + QStringLiteral(".1")));
    made.add(QStringLiteral("second")); // now over it: moved aside first
    EXPECT_TRUE(readAll(made.file() + QStringLiteral(".1")).endsWith(" first\n"));
    EXPECT_TRUE(readAll(made.file()).endsWith(" second\n"));
}

TEST_F(DiagnosticLogTest, aFolderThatCannotBeCreatedLeavesOnlyTheTwoEchoedLines)
{
    // The application-data folder is a plain file, so "logs" cannot be made under it.
    writeBytes(dir.path() + QStringLiteral("/Quillory"), "not a folder");
    const auto made = log();
    EXPECT_NO_THROW(made.add(QStringLiteral("lifecycle: paused")));
    // Stops the test here if lines are missing, since the indexing below would be out of range.
    ASSERT_EQ(debug.size(), 2);
    EXPECT_EQ(debug[0], QStringLiteral("Quillory: lifecycle: paused"));
    // The reason after the path is left open because its wording is not fixed by the test.
    EXPECT_TRUE(debug[1].startsWith(QStringLiteral("Quillory: could not write ") + made.file() + QStringLiteral(": ")))
        << debug[1].toStdString();
}

TEST_F(DiagnosticLogTest, aLogFileThatCannotBeOpenedIsEchoedAndTheNextLineStillTries)
{
    const auto made = log();
    // Here the logs folder exists and only opening the file fails, unlike the previous test.
    QDir().mkpath(made.file()); // a folder where the file should be
    made.add(QStringLiteral("one"));
    ASSERT_EQ(debug.size(), 2);
    EXPECT_TRUE(debug[1].startsWith(QStringLiteral("Quillory: could not write ")));
    QDir(made.file()).removeRecursively();
    made.add(QStringLiteral("two"));
    EXPECT_TRUE(readAll(made.file()).endsWith(" two\n"));
    // The failed add echoed the message and the error; the successful one adds just its message,
    // making three. The same log object is used throughout, so a failure does not switch it off.
    EXPECT_EQ(debug.size(), 3);
}

} // namespace
} // namespace quillory
