/*
 * Tests UpdateSource against a feed on the loopback interface, whose replies each test scripts
 * before it makes the call. The usual path is publish() on the feed, latest() for the signed
 * manifest, then download() into a temporary folder; the checks look at the returned release, the
 * files left behind, the progress values and the requests the feed saw. Tasks are awaited on the
 * event loop, and failures are compared by their text. The request record also holds what a test's
 * own preparation caused, so a test that counts requests clears it first or counts one kind only.
 */
#include "qt_print.h"
#include "release_feed.h"
#include "support/await_task.h"

#include "features/agent/data/http_client.h"
#include "features/update/release_rejected.h"
#include "features/update/update_source.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::awaitTask;
using testing::ReleaseFeed;
using testing::ScriptedReply;

// Gives each test its own feed, folder and source. The feed's public key goes into the options,
// which ties the source to manifests that this very feed has signed.
class UpdateSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        UpdateSourceOptions options;
        options.feedAddress = feed.feedAddress();
        options.publicKey = feed.key.publicKey();
        options.connect = std::chrono::milliseconds(3000);
        options.head = std::chrono::milliseconds(3000);
        options.silence = std::chrono::milliseconds(3000);
        source = std::make_shared<UpdateSource>(options);
    }

    Release latest() { return awaitTask(source->latest()); }

    // The failure's text, or "(succeeded)".
    template<typename T>
    QString failureOf(Task<T> task)
    {
        // The await has to stand inside the try, since a task's failure surfaces there as an
        // exception. One not derived from std::exception passes through and fails the test.
        try {
            (void)awaitTask(std::move(task));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(succeeded)");
    }

    QString download(const Release& release)
    {
        // progress keeps growing over several downloads in one test; clear it where only the
        // latest run counts.
        return awaitTask(source->download(release, updates(), [this](double f) { progress.append(f); }));
    }

    // SetUp does not create this folder. Tests that plant a file in it make it themselves; the
    // others leave that to download().
    QString updates() const { return folder.filePath(QStringLiteral("updates")); }
    QStringList filesInUpdates() const { return QDir(updates()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir folder;
    ReleaseFeed feed;
    std::shared_ptr<UpdateSource> source;
    QList<double> progress;
};

TEST_F(UpdateSourceTest, FetchesTheWindowsManifestWithoutCachingAndDownloadsItsArchive)
{
    const QByteArray archive = feed.publish(15);
    const Release release = latest();
    EXPECT_EQ(release.build(), 15);
    ASSERT_EQ(feed.manifestRequests(), 1);
    EXPECT_EQ(feed.service.requests().first().header("cache-control"), "no-cache");

    const QString file = download(release);
    EXPECT_EQ(file, QDir(updates()).filePath(QStringLiteral("jelvor-windows-2.0.0-b15.zip")));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), archive);
    EXPECT_EQ(filesInUpdates(), QStringList{QStringLiteral("jelvor-windows-2.0.0-b15.zip")});
    // last() needs a list that is not empty, hence the ASSERT before it.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    for (qsizetype i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_EQ(feed.service.requests().last().path, QStringLiteral("/updates/jelvor-windows-2.0.0-b15.zip"));
}

TEST_F(UpdateSourceTest, AManifestOfExactly65536BytesIsReadAndOneByteMoreIsTooLarge)
{
    const QByteArray archive = testing::archiveBytes(100);
    QByteArray manifest = feed.signedManifest(json::dumpBytes(testing::releaseRecord(15, "2.0.0", archive)));
    // JSON allows blanks after the closing brace, so padding reaches the limit without changing
    // the content. A manifest of 900 bytes would get 64636 blanks.
    manifest += QByteArray(65536 - manifest.size(), ' ');
    feed.manifestAnswers(ScriptedReply::text(200, manifest, "application/json"));
    EXPECT_EQ(latest().build(), 15);

    // One more blank makes 65537 bytes: the content is as valid as before, so only the size can
    // cause the failure.
    feed.manifestAnswers(ScriptedReply::text(200, manifest + ' ', "application/json"));
    EXPECT_EQ(failureOf(source->latest()), QStringLiteral("ReleaseRejected: the manifest is too large"));
}

TEST_F(UpdateSourceTest, ManifestBytesThatAreNotUtf8FailAsMalformed)
{
    QByteArray manifest = feed.signedManifest(json::dumpBytes(testing::releaseRecord(15, "2.0.0", "x")));
    // The byte 0xFF occurs in no valid UTF-8 text. It goes in behind the first byte, and the
    // expected message lacks the ReleaseRejected prefix that the size limit has.
    manifest.insert(1, "\xff");
    feed.manifestAnswers(ScriptedReply::text(200, manifest, "application/json"));
    EXPECT_EQ(failureOf(source->latest()), QStringLiteral("the manifest is not valid UTF-8"));
}

TEST_F(UpdateSourceTest, AnswersOtherThan200FailWithTheStatusAndTheAddressAndRedirectsAreNotFollowed)
{
    const QString address = feed.feedAddress().toString() + QStringLiteral("/windows.json");
    feed.manifestAnswers(ScriptedReply::json(503, Json{{"detail", "maintenance"}}));
    EXPECT_EQ(failureOf(source->latest()), QStringLiteral("503 from ") + address);

    // Drops the request of the 503 case, so that the count below covers the redirect alone. A
    // followed redirect would show as a second request, to /elsewhere/windows.json.
    feed.service.clearRequests();
    feed.manifestAnswers(ScriptedReply::redirect(302, "/elsewhere/windows.json"));
    EXPECT_EQ(failureOf(source->latest()), QStringLiteral("302 from ") + address);
    ASSERT_EQ(feed.service.requests().size(), 1);
    EXPECT_EQ(feed.service.requests().first().path, QStringLiteral("/updates/windows.json"));
}

TEST_F(UpdateSourceTest, AFeedThatNeverAnswersRunsIntoTheTimeLimit)
{
    UpdateSourceOptions options;
    options.feedAddress = feed.feedAddress();
    options.publicKey = feed.key.publicKey();
    // Replaces the fixture's 3 s, so the test waits about 200 ms for its failure.
    options.head = std::chrono::milliseconds(200);
    source = std::make_shared<UpdateSource>(options);
    feed.manifestAnswers(ScriptedReply::silence());
    EXPECT_EQ(failureOf(source->latest()), QStringLiteral("time limit passed: waiting for the reply"));
}

TEST_F(UpdateSourceTest, ACompleteArchiveInTheFolderIsReusedWithoutARequest)
{
    const QByteArray archive = feed.publish(15);
    const Release release = latest();
    QDir().mkpath(updates());
    QFile existing(QDir(updates()).filePath(release.file()));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(archive);
    // Closing flushes the bytes to disk; before that, download() might find a shorter file.
    existing.close();
    // latest() has already asked for the manifest. With that request cleared, an empty list means
    // that the download made none.
    feed.service.clearRequests();

    EXPECT_EQ(download(release), existing.fileName());
    EXPECT_TRUE(feed.service.requests().isEmpty());
    // Reuse reports a single step, straight to 1.0.
    EXPECT_EQ(progress, QList<double>{1.0});
}

TEST_F(UpdateSourceTest, AnArchiveOfTheRightSizeButAnotherHashIsDownloadedAgain)
{
    const QByteArray archive = feed.publish(15);
    const Release release = latest();
    QDir().mkpath(updates());
    QFile existing(QDir(updates()).filePath(release.file()));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // Has the length of the published archive, so a comparison of sizes alone would accept it.
    existing.write(testing::archiveBytes(archive.size(), 99));
    existing.close();

    download(release);
    // The same QFile object is opened again by its path and so reads what the download put there.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), archive);
    EXPECT_EQ(feed.archiveRequests(), 1);
}

// Each case spoils the reply to a correctly signed manifest. A full-length or short archive that
// does not match leaves no file at all, while one that runs over its size leaves the .part file.
TEST_F(UpdateSourceTest, BadArchivesFailAndLeaveOnlyWhatTheNextDownloadTruncates)
{
    struct Case {
        const char* name;
        std::function<ScriptedReply(const QByteArray&)> reply;
        QString failure;
        bool partialStays;
    };
    const QList<Case> cases = {
        {"one byte short",
         [](const QByteArray& a) { return ScriptedReply::text(200, a.chopped(1), "application/zip"); },
         QStringLiteral("ReleaseRejected: the archive does not match its manifest"), false},
        {"a hash that differs",
         [](const QByteArray& a) {
             QByteArray changed = a;
             // Flips the lowest bit of one byte, for example 0x41 to 0x40. The length stays the
             // same, which leaves the hash as the only difference.
             changed[10] = char(changed[10] ^ 0x01);
             return ScriptedReply::text(200, changed, "application/zip");
         },
         QStringLiteral("ReleaseRejected: the archive does not match its manifest"), false},
        {"longer than its manifest says",
         [](const QByteArray& a) {
             ScriptedReply r = ScriptedReply::stream(200, "application/zip");
             // The surplus byte comes 50 ms after the complete archive, so the excess shows up
             // only when the expected size has already been received.
             r.write(a).pause(50).write("x");
             return r;
         },
         QStringLiteral("ReleaseRejected: the archive is larger than its manifest says"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray archive = feed.publish(15);
        const Release release = latest();
        feed.archiveAnswers(c.reply(archive));
        progress.clear();
        EXPECT_EQ(failureOf(source->download(release, updates(), [this](double f) { progress.append(f); })),
                  c.failure);
        const QStringList expected =
            c.partialStays ? QStringList{QStringLiteral("jelvor-windows-2.0.0-b15.zip.part")} : QStringList{};
        EXPECT_EQ(filesInUpdates(), expected);
        // Holds for the overlong reply too: the surplus byte must not push the fraction above 1.
        for (double f : progress)
            EXPECT_LE(f, 1.0);
        // The next case checks the whole folder, so a .part file left here would spoil its list.
        QDir(updates()).removeRecursively();
    }
}

TEST_F(UpdateSourceTest, ADownloadCutShortKeepsItsPartialFileForTheNextOneToTruncate)
{
    const QByteArray archive = feed.publish(15);
    const Release release = latest();
    ScriptedReply cut = ScriptedReply::text(200, archive.left(5000), "application/zip");
    // Announces the full length but ends the connection after the first 5000 bytes, so the client
    // can tell that the rest is missing.
    cut.declareLength(archive.size()).cut();
    feed.archiveAnswers(cut);
    const QString failure = failureOf(source->download(release, updates(), {}));
    EXPECT_NE(failure, QStringLiteral("(succeeded)"));
    EXPECT_EQ(filesInUpdates(), QStringList{QStringLiteral("jelvor-windows-2.0.0-b15.zip.part")});

    feed.archiveAnswers(ScriptedReply::text(200, archive, "application/zip"));
    download(release);
    // The exact list also shows that no .part file remains beside the finished archive.
    EXPECT_EQ(filesInUpdates(), QStringList{QStringLiteral("jelvor-windows-2.0.0-b15.zip")});
}

TEST_F(UpdateSourceTest, AnArchiveChangedAfterItsDownloadIsRefusedBeforeInstallation)
{
    feed.publish(15);
    const Release release = latest();
    const QString file = download(release);
    // Passes only if nothing is thrown, which shows that the untouched file is accepted before the
    // change is made.
    awaitTask(source->verifyArchive(release, file));

    QFile archive(file);
    // ReadWrite opens without truncating, so the write replaces the byte at offset 3 and the
    // length stays as it was.
    ASSERT_TRUE(archive.open(QIODevice::ReadWrite));
    archive.seek(3);
    archive.write("X");
    archive.close();
    const QString changed = QStringLiteral("ReleaseRejected: the downloaded archive changed before installation");
    EXPECT_EQ(failureOf(source->verifyArchive(release, file)), changed);
    QFile::remove(file);
    // A file that is gone is refused with the same text as one that was altered.
    EXPECT_EQ(failureOf(source->verifyArchive(release, file)), changed);
}

TEST_F(UpdateSourceTest, ClosingEndsARequestUnderWay)
{
    feed.manifestAnswers(ScriptedReply::silence());
    auto pending = source->latest();
    // Closes while the feed is still silent. The head limit of 3 s is far off at 50 ms, so the
    // failure comes from close() and not from a time limit.
    QTimer::singleShot(50, [this] { source->close(); });
    EXPECT_EQ(failureOf(std::move(pending)), QStringLiteral("the HTTP client was closed"));
}

} // namespace
} // namespace quillory
