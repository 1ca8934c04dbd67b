/*
 * Runs the update controller through whole sessions on a harness with a local signed feed, a clock
 * moved by hand, and doubles that record installer starts and exit requests. Typically a test
 * publishes a release and adjusts the harness before start(), which brings on the first check, and
 * then triggers checks, resumes, installs or restarts. The update folder outlives a restart, so
 * the archive and the attempt record on disk decide how the next session begins. Outcomes are read
 * from the state and its history, the log, the folder and the feed's request counts.
 */
#include "qt_print.h"
#include "update_harness.h"

#include "support/await_task.h"

#include "features/update/windows_installer.h"
#include "l10n/app_localizations.h"
#include "ui/settings/update_section.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quillory {
namespace {

using testing::ScriptedReply;
using testing::UpdateHarness;
using testing::waitUntil;

// The name a release of build 15 gets with publish()'s default version 2.0.0; it has to follow if
// that default changes.
const QString archive15 = QStringLiteral("jelvor-windows-2.0.0-b15.zip");

// Collapses runs of the same phase, because a download adds a state for each progress step: idle,
// downloading, downloading, ready becomes idle, downloading, ready. A phase that returns after
// another one is listed again.
QList<UpdatePhase> phasesOf(const QList<Ptr<UpdateState>>& history)
{
    QList<UpdatePhase> phases;
    for (const auto& s : history)
        if (phases.isEmpty() || phases.last() != s->phase)
            phases.append(s->phase);
    return phases;
}

// Creates missing parent folders and replaces the content of an existing file, since WriteOnly
// truncates. It returns void because ASSERT_TRUE needs that; a failed open ends only this helper,
// not the calling test.
void touch(const QString& path, const QByteArray& bytes = "old")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(UpdateControllerOff, WithoutABuildNumberThePhaseIsOffForGoodAndTheFeedIsNeverAsked)
{
    UpdateHarness h;
    // Takes away the running build number before the start. Build 15 is published all the same, so
    // an update would be found if the feed were asked.
    h.running.reset();
    h.feed.publish(15);
    h.start();
    EXPECT_EQ(h.state()->phase, UpdatePhase::off);
    EXPECT_FALSE(h.state()->version);
    EXPECT_EQ(h.logLines(), QStringList{QStringLiteral("the app has no build number: it does not update itself")});

    // Tries each trigger in turn: a manual check, two timer intervals and a return from the
    // background. The short spin afterwards gives a request sent by mistake time to arrive before
    // the count is compared with 0.
    h.checkNow();
    h.clock.advance(UpdateController::checkEveryMs * 2);
    h.lifecycle.set(LifecycleState::hidden);
    h.lifecycle.set(LifecycleState::resumed);
    testing::spinFor(50);
    EXPECT_EQ(h.feed.service.requests().size(), 0);
    for (const auto& s : h.history)
        EXPECT_FALSE(s->checking);
}

// Looks at the real environment instead of the harness. APPDATA points into a temporary folder, so
// the expected paths are known and nothing lands in the user's own profile. Without an installer
// and a version, the provider below has to settle on off.
TEST(UpdateControllerOff, TheBuiltInEnvironmentOfThisSystemHasNoInstallerAndNoBuild)
{
    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), home.path());
    const Ptr<UpdateEnvironment> builtIn = UpdateEnvironment::forThisComputer(env);
    EXPECT_EQ(builtIn->installer, nullptr);
    EXPECT_FALSE(testing::awaitTask(builtIn->readVersion()));
    EXPECT_EQ(builtIn->updatesDir, QDir(home.path()).filePath(QStringLiteral("Quillory/updates")));
    EXPECT_EQ(builtIn->log.file(), QDir(home.path()).filePath(QStringLiteral("Quillory/logs/update.log")));
    EXPECT_EQ(builtIn->source->feedAddress(), QUrl(QStringLiteral(QUILLORY_SERVICE_URL "/updates")));
    EXPECT_EQ(builtIn->source->manifestAddress(), QUrl(QStringLiteral(QUILLORY_SERVICE_URL "/updates/windows.json")));

    // The application's own provider: off at once, and no check ever starts.
    qputenv("APPDATA", home.path().toUtf8());
    FakeScheduler clock;
    ProviderContainer container({.scheduler = &clock});
    QList<Ptr<UpdateState>> states;
    // fireImmediately delivers the current state too, so the check for states with checking set
    // covers the initial one and not just later changes.
    Subscription s = container.listen(
        updateProvider, [&](const Ptr<UpdateState>*, const Ptr<UpdateState>& next) { states.append(next); },
        ListenOptions{.fireImmediately = true, .onError = {}});
    clock.runDue();
    EXPECT_TRUE(waitUntil([&] { return container.read(updateProvider)->phase == UpdatePhase::off; }));
    clock.advance(UpdateController::checkEveryMs);
    for (const auto& state : states)
        EXPECT_FALSE(state->checking);
    qunsetenv("APPDATA");
}

TEST(UpdateControllerOff, OnlyDecimalDigitsMakeABuildNumber)
{
    EXPECT_EQ(UpdateEnvironment::parseBuild(QStringLiteral("14")), 14);
    // "+14", " 14" and "-1" are forms that general integer parsers take, so the digits have to be
    // checked separately. The last text is all digits but has 20 of them, more than a 64-bit
    // integer can hold (its maximum has 19).
    for (const char* text : {"", "14a", "+14", " 14", "1.4", "-1", "99999999999999999999"})
        EXPECT_FALSE(UpdateEnvironment::parseBuild(QString::fromLatin1(text))) << text;
}

// The whole path in one session: the first check downloads and verifies the archive, installNow()
// starts the script, and the app quits only after that.
TEST(UpdateController, ChecksDownloadsOffersAndInstallsThroughTheScriptThenQuits)
{
    UpdateHarness h;
    h.feed.publish(15);
    h.start();

    ASSERT_EQ(h.state()->phase, UpdatePhase::ready);
    EXPECT_EQ(phasesOf(h.history),
              (QList<UpdatePhase>{UpdatePhase::idle, UpdatePhase::downloading, UpdatePhase::ready}));
    EXPECT_EQ(h.state()->version, QStringLiteral("1.4.0"));
    EXPECT_EQ(h.state()->build, 14);
    ASSERT_TRUE(h.state()->release);
    EXPECT_EQ(h.state()->release->build(), 15);
    EXPECT_DOUBLE_EQ(h.state()->progress, 1.0);
    EXPECT_FALSE(h.state()->checkFailed);
    EXPECT_FALSE(h.state()->problem);
    EXPECT_TRUE(h.state()->offered());
    EXPECT_EQ(h.filesInUpdates(), QStringList{archive15});
    EXPECT_EQ(h.logLines(), QStringList{QStringLiteral("downloaded and verified ") + archive15});
    // The download's progress reached the state and only grew; the check stays under way through the
    // download, so the settings row never calls the release ready before it is, and ends with the settle.
    double last = 0;
    // Equal neighbours are allowed, a step back is not. The check for last above 0 after the loop
    // proves that the download reported some progress, so the loop cannot pass on an empty or flat
    // history.
    for (const auto& s : h.history) {
        if (s->phase != UpdatePhase::downloading)
            continue;
        EXPECT_GE(s->progress, last);
        EXPECT_TRUE(s->checking);
        EXPECT_EQ(UpdateSection::helpOf(*s, *lookupAppLocalizations(QStringLiteral("it"))),
                  QStringLiteral("Controllo gli aggiornamenti…"));
        last = s->progress;
    }
    EXPECT_GT(last, 0.0);
    EXPECT_FALSE(h.state()->checking);

    h.installNow();
    EXPECT_EQ(h.state()->phase, UpdatePhase::installing);
    ASSERT_EQ(h.launcher->starts.size(), 1);
    const auto& start = h.launcher->starts.first();
    // The ready file is looked for twice: it must not exist when the process starts, nor be left
    // in the work folder once installNow() is done.
    EXPECT_FALSE(start.readyFileExistedAtStart);
    const QString work = QDir(h.updatesDir()).filePath(QStringLiteral("work"));
    const auto native = [](const QString& p) { return QDir::toNativeSeparators(p); };
    EXPECT_EQ(start.program, QStringLiteral("powershell.exe"));
    // The list is compared whole, order included. Each path is passed with native separators, and
    // the expected hash is the one from the signed release, so the script receives the same value
    // the download was checked against.
    EXPECT_EQ(start.arguments,
              (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"),
                           QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"), QStringLiteral("-WindowStyle"),
                           QStringLiteral("Hidden"), QStringLiteral("-File"),
                           native(QDir(work).filePath(QStringLiteral("install.ps1"))), QStringLiteral("-AppPid"),
                           QStringLiteral("777"), QStringLiteral("-Archive"),
                           native(QDir(h.updatesDir()).filePath(archive15)), QStringLiteral("-InstallDir"),
                           native(h.programFolder()), QStringLiteral("-Exe"), QStringLiteral("quillory.exe"),
                           QStringLiteral("-Work"), native(work), QStringLiteral("-Log"), native(h.logFile()),
                           QStringLiteral("-ExpectedSha256"), h.state()->release->sha256(),
                           QStringLiteral("-ReadyFile"), native(QDir(work).filePath(QStringLiteral("ready")))}));
    EXPECT_EQ(start.logFile, h.logFile());
    EXPECT_TRUE(QFileInfo::exists(QDir(work).filePath(QStringLiteral("install.ps1"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(work).filePath(QStringLiteral("ready"))));
    // The attempt stays on disk when the app quits. The next start compares it with its own build
    // to tell whether the installation took, as the restart tests below show.
    EXPECT_EQ(h.recordText(), QStringLiteral("{\"attempted\":15}"));
    EXPECT_EQ(h.logLines().last(),
              QStringLiteral("restarting to install ") + archive15 + QStringLiteral(" over ") + h.programFolder());
    EXPECT_EQ(h.exit->requests, 1);
    EXPECT_EQ(h.exit->quits, QList<int>{0});
    EXPECT_EQ(h.launcher->process->kills, 0);
}

TEST(UpdateController, CancellingTheExitKillsTheInstallerAndOffersTheUpdateAgain)
{
    UpdateHarness h;
    h.feed.publish(15);
    // The exit double now answers no to the request to quit. By then the installer process is
    // already running, so it has to be killed.
    h.exit->answer = false;
    h.start();
    h.installNow();
    EXPECT_EQ(h.exit->quits, QList<int>{});
    EXPECT_EQ(h.launcher->process->kills, 1);
    EXPECT_EQ(h.state()->phase, UpdatePhase::ready);
    EXPECT_FALSE(h.state()->lastAttemptFailed);
    // With no record left, the next start cannot mistake the cancelled exit for a failed
    // installation. For the same reason the phase goes back to ready, not blocked.
    EXPECT_EQ(h.recordText(), QStringLiteral("(none)"));
    EXPECT_EQ(h.logLines().last(), QStringLiteral("the app did not quit: the installer gives up and the update waits"));
}

TEST(UpdateController, AnInstallerThatCannotStartBlocksTheReleaseUntilARestart)
{
    UpdateHarness h;
    h.feed.publish(15);
    // Makes the launch itself fail. The app must not ask to quit in that case, hence the 0 exit
    // requests below: the exit is requested only once a process has started.
    h.launcher->behaviour = testing::RecordingLauncher::Behaviour::failToStart;
    h.start();
    h.installNow();
    EXPECT_EQ(h.state()->phase, UpdatePhase::blocked);
    EXPECT_TRUE(h.state()->lastAttemptFailed);
    // problem stays empty because nothing is wrong with the program folder; blocked comes from the
    // failed attempt alone. It is not written to disk, which is why a restart lifts it.
    EXPECT_FALSE(h.state()->problem);
    EXPECT_EQ(h.recordText(), QStringLiteral("(none)"));
    EXPECT_EQ(h.logLines().last(), QStringLiteral("could not start the installer: Process failed to start: No such "
                                                  "file or directory (powershell.exe)"));
    EXPECT_EQ(h.exit->requests, 0);

    // A restart of the same build finds no record: the archive is offered as ready again.
    h.restart(14);
    EXPECT_EQ(h.state()->phase, UpdatePhase::ready);
    EXPECT_FALSE(h.state()->lastAttemptFailed);
    EXPECT_EQ(h.feed.archiveRequests(), 1) << "the complete archive in the folder is reused";
}

TEST(UpdateController, AfterARestartThatLeftTheOldBuildTheReleaseIsBlockedAndMayBeTriedAgain)
{
    UpdateHarness h;
    h.feed.publish(15);
    h.start();
    h.installNow();
    ASSERT_EQ(h.exit->quits, QList<int>{0});

    // The script did not replace the program: the same build starts again.
    h.restart(14);
    // The record says 15 and the running build is 14, so the attempt counts as failed. The record
    // is kept, and the release is blocked even though its archive is still good.
    EXPECT_TRUE(h.logLines().contains(
        QStringLiteral("still build 14 after restarting to install 15: see the installer lines")));
    EXPECT_EQ(h.state()->phase, UpdatePhase::blocked);
    EXPECT_TRUE(h.state()->lastAttemptFailed);
    EXPECT_EQ(h.recordText(), QStringLiteral("{\"attempted\":15}"));

    // Blocked by a failed attempt still allows another try at the user's request, unlike blocked
    // by a problem with the program folder. The count of 2 includes the start before the restart.
    h.installNow();
    EXPECT_EQ(h.launcher->starts.size(), 2);
    EXPECT_EQ(h.state()->phase, UpdatePhase::installing);
}

TEST(UpdateController, AfterARestartIntoTheNewBuildTheAttemptIsSettledAndTheFolderCleaned)
{
    UpdateHarness h;
    h.feed.publish(15);
    h.start();
    h.installNow();
    touch(QDir(h.updatesDir()).filePath(QStringLiteral("work/install.ps1")));

    // The running build has reached the recorded 15, so the record is dropped. The feed still
    // publishes 15, which is no longer newer: nothing is offered and the archive is removed, while
    // the script in the work folder stays.
    h.restart(15);
    EXPECT_TRUE(h.logLines().contains(QStringLiteral("now build 15: the update to 15 took")));
    EXPECT_EQ(h.recordText(), QStringLiteral("(none)"));
    EXPECT_EQ(h.state()->phase, UpdatePhase::idle);
    EXPECT_FALSE(h.state()->release);
    EXPECT_EQ(h.filesInUpdates(), QStringList{});
    EXPECT_TRUE(QFileInfo::exists(QDir(h.updatesDir()).filePath(QStringLiteral("work/install.ps1"))));
}

TEST(UpdateController, TheSameOrAnOlderBuildClearsTheOfferAndEveryArchiveButNotTheRecordOrTheWorkFolder)
{
    // The running build is 14, so 14 is the equal case and 9 the older one. Both must withdraw the
    // offer of 15 made by the first check.
    for (const qint64 build : {14, 9}) {
        SCOPED_TRACE(build);
        UpdateHarness h;
        h.feed.publish(15);
        h.start();
        ASSERT_EQ(h.state()->phase, UpdatePhase::ready);
        // Three files to tell the sweep's limits: a partial archive that must go, a file with an
        // unrelated name that must stay, and an archive inside the work folder that must stay
        // because the sweep does not go into it.
        touch(QDir(h.updatesDir()).filePath(QStringLiteral("jelvor-windows-1.0-b3.zip.part")));
        touch(QDir(h.updatesDir()).filePath(QStringLiteral("notes.txt")));
        touch(QDir(h.updatesDir()).filePath(QStringLiteral("work/jelvor-windows-x-b1.zip")));
        // Written after the start, so that it is not evaluated as a past attempt; here it only has
        // to survive the sweep.
        h.writeRecord("{\"attempted\":15}");

        h.feed.publish(build);
        h.checkNow();
        EXPECT_EQ(h.state()->phase, UpdatePhase::idle);
        EXPECT_FALSE(h.state()->release);
        EXPECT_FALSE(h.state()->checkFailed);
        EXPECT_DOUBLE_EQ(h.state()->progress, 0.0);
        EXPECT_EQ(h.state()->build, 14);
        EXPECT_EQ(h.filesInUpdates(), (QStringList{QStringLiteral("notes.txt"), QStringLiteral("state.json")}));
        EXPECT_TRUE(QFileInfo::exists(QDir(h.updatesDir()).filePath(QStringLiteral("work/jelvor-windows-x-b1.zip"))));
        // The one request is the download of build 15: a release that is not newer is settled from
        // its manifest alone.
        EXPECT_EQ(h.feed.archiveRequests(), 1);
    }
}

struct BadFeed {
    const char* name;
    std::function<void(testing::ReleaseFeed&)> publish;
    QString logLine; // "…" at the end: the line starts with this
};

TEST(UpdateController, EveryBadManifestOrArchiveEndsIdleWithItsLogLineAndNothingInstalled)
{
    // Signs the record after changing it and serves a matching archive, so the failure can come
    // only from the changed field.
    const auto signedRecord = [](std::function<void(Json&)> change) {
        return [change](testing::ReleaseFeed& feed) {
            const QByteArray archive = testing::archiveBytes(50000);
            Json record = testing::releaseRecord(15, QStringLiteral("2.0.0"), archive);
            change(record);
            feed.publish(record, archive);
        };
    };
    // Sets only the answer of the manifest address and serves no archive: these cases have to fail
    // before a download begins. make() receives a good payload and decides how it is signed and
    // wrapped.
    const auto manifest = [](std::function<QByteArray(testing::ReleaseFeed&, const QByteArray& payload)> make) {
        return [make](testing::ReleaseFeed& feed) {
            const QByteArray payload =
                json::dumpBytes(testing::releaseRecord(15, QStringLiteral("2.0.0"), testing::archiveBytes(50000)));
            feed.manifestAnswers(ScriptedReply::text(200, make(feed, payload), "application/json"));
        };
    };
    const QString unsigned_ = QStringLiteral("check failed: ReleaseRejected: the signature does not verify with the release key");
    const QList<BadFeed> cases = {
        {"a forged signature",
         manifest([](auto&, const QByteArray& p) { return testing::envelope(p, testing::archiveBytes(64, 3)); }),
         unsigned_},
        {"one byte of the manifest changed",
         manifest([](testing::ReleaseFeed& f, const QByteArray& p) {
             QByteArray m = f.signedManifest(p);
             m.replace("2.0.0", "2.0.9");
             return m;
         }),
         unsigned_},
        {"another key",
         manifest([](auto&, const QByteArray& p) {
             testing::ReleaseKey other;
             return testing::envelope(p, other.sign(p));
         }),
         unsigned_},
        {"a signature of 63 bytes",
         manifest([](testing::ReleaseFeed& f, const QByteArray& p) { return testing::envelope(p, f.key.sign(p).left(63)); }),
         unsigned_},
        {"a signature of 65 bytes",
         manifest([](testing::ReleaseFeed& f, const QByteArray& p) { return testing::envelope(p, f.key.sign(p) + "!"); }),
         unsigned_},
        {"build 15.0", signedRecord([](Json& r) { r["build"] = 15.0; }),
         QStringLiteral("check failed: ReleaseRejected: unreadable release: \"build\" must be an integer, not a number")},
        {"a file name with a folder part", signedRecord([](Json& r) { r["file"] = "..\\jelvor-windows-2.0.0-b15.zip"; }),
         QStringLiteral("check failed: ReleaseRejected: unexpected archive name ..\\jelvor-windows-2.0.0-b15.zip")},
        {"an archive whose hash differs",
         [](testing::ReleaseFeed& feed) {
             const QByteArray archive = testing::archiveBytes(50000);
             // Both archives have 50000 bytes and differ only in their seed, so the size agrees
             // and the hash alone gives the mismatch away.
             feed.publish(testing::releaseRecord(15, QStringLiteral("2.0.0"), archive), testing::archiveBytes(50000, 8));
         },
         QStringLiteral("check failed: ReleaseRejected: the archive does not match its manifest")},
        {"a download cut short",
         [](testing::ReleaseFeed& feed) {
             const QByteArray archive = testing::archiveBytes(50000);
             feed.publish(testing::releaseRecord(15, QStringLiteral("2.0.0"), archive), archive);
             ScriptedReply cut = ScriptedReply::text(200, archive.left(20000), "application/zip");
             // Announces 50000 bytes, sends 20000 and drops the connection. The wording of the
             // resulting error is left open, so the expected line gives only its start.
             cut.declareLength(archive.size()).cut();
             feed.archiveAnswers(cut);
         },
         QStringLiteral("check failed: …")},
        {"a redirect",
         [](testing::ReleaseFeed& feed) {
             // The log has to name the 301 itself: the redirect counts as a failed answer and its
             // target is not fetched.
             feed.manifestAnswers(ScriptedReply::redirect(301, "http://127.0.0.1:1/updates/windows.json"));
         },
         QStringLiteral("check failed: 301 from ")},
        {"an oversized manifest",
         [](testing::ReleaseFeed& feed) {
             // 70000 spaces are not JSON either, but the expected message is about the size, so
             // the limit has to act before the text is parsed.
             feed.manifestAnswers(ScriptedReply::text(200, QByteArray(70000, ' '), "application/json"));
         },
         QStringLiteral("check failed: ReleaseRejected: the manifest is too large")},
        {"a lone surrogate escape",
         manifest([](testing::ReleaseFeed& f, const QByteArray&) {
             // The signature is well-formed Base64 of the right length, made over unrelated text,
             // so what makes the envelope unreadable is the payload's high surrogate without a low
             // one after it.
             return QByteArray(R"({"payload": "\udbff", "signature": ")") + f.key.sign("x").toBase64() + "\"}";
         }),
         QStringLiteral("check failed: ReleaseRejected: unreadable manifest: …")},
    };
    for (const BadFeed& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateHarness h;
        c.publish(h.feed);
        h.start();
        const Ptr<UpdateState> s = h.state();
        EXPECT_EQ(s->phase, UpdatePhase::idle);
        EXPECT_TRUE(s->checkFailed);
        EXPECT_FALSE(s->checking);
        ASSERT_FALSE(h.logLines().isEmpty());
        const QString line = h.logLines().last();
        // Two kinds of expected line are only beginnings: those ending in "…", which is cut off
        // first, and those ending in "from ", where the feed's address follows.
        if (c.logLine.endsWith(QStringLiteral("…")) || c.logLine.endsWith(QStringLiteral("from ")))
            EXPECT_TRUE(line.startsWith(c.logLine.endsWith(QStringLiteral("…")) ? c.logLine.chopped(1) : c.logLine))
                << line.toStdString();
        else
            EXPECT_EQ(line, c.logLine);
        // A failed download may leave its .part file behind, but no file may carry a finished
        // archive's name, as that would look like one ready to install.
        for (const QString& file : h.filesInUpdates())
            EXPECT_TRUE(file.endsWith(QStringLiteral(".part"))) << file.toStdString();

        h.installNow();
        EXPECT_TRUE(h.launcher->starts.isEmpty());
        EXPECT_EQ(h.recordText(), QStringLiteral("(none)"));
    }
}

TEST(UpdateController, ACheckThatFailsWhileReadyKeepsThePhaseAndTheRelease)
{
    UpdateHarness h;
    h.feed.publish(15);
    h.start();
    // A failing check must not take away a release that was already downloaded and verified: only
    // checkFailed changes, while phase and release stay.
    h.feed.manifestAnswers(ScriptedReply::json(500, Json{{"detail", "boom"}}));
    h.checkNow();
    EXPECT_EQ(h.state()->phase, UpdatePhase::ready);
    ASSERT_TRUE(h.state()->release);
    EXPECT_EQ(h.state()->release->build(), 15);
    EXPECT_TRUE(h.state()->checkFailed);
    EXPECT_TRUE(h.logLines().last().startsWith(QStringLiteral("check failed: 500 from ")));

    // The next good check clears the flag and keeps the archive it has.
    h.feed.publish(15);
    h.checkNow();
    EXPECT_EQ(h.state()->phase, UpdatePhase::ready);
    EXPECT_FALSE(h.state()->checkFailed);
    EXPECT_EQ(h.feed.archiveRequests(), 1);
}

TEST(UpdateController, AManualCheckDuringADownloadIsIgnored)
{
    UpdateHarness h;
    const QByteArray archive = testing::archiveBytes(50000);
    h.feed.publish(testing::releaseRecord(15, QStringLiteral("2.0.0"), archive), archive);
    ScriptedReply slow = ScriptedReply::stream(200, "application/zip");
    // Sends 10000 of 50000 bytes and then nothing more, which holds the controller in the
    // downloading phase for as long as the test needs. For the same reason start() must not wait
    // for the first check to finish.
    slow.write(archive.left(10000)).stall();
    h.feed.archiveAnswers(slow);

    h.start(/*waitForFirstCheck=*/false);
    ASSERT_TRUE(h.waitFor([](const UpdateState& s) { return s.phase == UpdatePhase::downloading; }));
    ASSERT_TRUE(waitUntil([&] { return h.feed.archiveRequests() == 1; }));
    ASSERT_EQ(h.state()->phase, UpdatePhase::downloading);
    EXPECT_TRUE(h.state()->checking);
    // Counted only after the archive request has arrived, so the manifest request of the first
    // check is already included. The check is spawned without waiting for it, and the spin gives a
    // wrongly sent second request time to show up.
    const qsizetype manifests = h.feed.manifestRequests();
    spawn(h.controller().check(), {});
    testing::spinFor(50);
    EXPECT_EQ(h.feed.manifestRequests(), manifests);
}

TEST(UpdateController, ResumingChecksOnlyWhenTheLastCheckIsOlderThan300sAndTheTimerChecksRegardless)
{
    UpdateHarness h;
    // The running build is published, so a check costs one manifest request and no download, and
    // the request count equals the number of checks.
    h.feed.publish(14);
    h.start();
    ASSERT_EQ(h.feed.manifestRequests(), 1);

    // Goes through hidden first so that resumed is a real change of state, then lets a check that
    // may have begun finish before the caller counts.
    const auto resume = [&h] {
        h.lifecycle.set(LifecycleState::hidden);
        h.lifecycle.set(LifecycleState::resumed);
        h.waitUntilSettled();
        testing::spinFor(20);
    };
    // At exactly 300000 ms the last check is not yet older than the limit and resuming does
    // nothing; 1000 ms later, at 301000, it checks.
    h.clock.advance(300000);
    resume();
    EXPECT_EQ(h.feed.manifestRequests(), 1);
    h.clock.advance(1000);
    resume();
    EXPECT_TRUE(waitUntil([&] { return h.feed.manifestRequests() == 2; }));

    // Brings the clock to 1 ms before a full interval since the start: 301000 ms have passed
    // already. The next millisecond fires the timer, so the check made on resuming at 301000
    // neither postponed it nor made it skip its turn.
    h.clock.advance(UpdateController::checkEveryMs - 301000 - 1);
    testing::spinFor(20);
    EXPECT_EQ(h.feed.manifestRequests(), 2);
    h.clock.advance(1);
    EXPECT_TRUE(waitUntil([&] { return h.feed.manifestRequests() == 3; }));
    h.waitUntilSettled();
    h.clock.advance(UpdateController::checkEveryMs);
    EXPECT_TRUE(waitUntil([&] { return h.feed.manifestRequests() == 4; }));
}

TEST(UpdateController, TwoChecksForTheSameReleaseDownloadOnce)
{
    UpdateHarness h;
    h.feed.publish(15);
    h.start();
    h.checkNow();
    EXPECT_EQ(h.state()->phase, UpdatePhase::ready);
    EXPECT_EQ(h.feed.manifestRequests(), 2);
    EXPECT_EQ(h.feed.archiveRequests(), 1);
}

TEST(UpdateController, AKeptArchiveOfAnotherNameIsNotTakenForTheOfferedRelease)
{
    UpdateHarness h;
    h.feed.publish(15);
    h.start();
    ASSERT_EQ(h.filesInUpdates(), QStringList{archive15});

    // The same build published again under another name.
    const QByteArray archive = testing::archiveBytes(40000, 5);
    // Build 15 as before, but version 2.0.1 changes the file name, and the content differs too.
    // Recognising the kept archive by its build number alone would install the old file, so a
    // second download is expected and the first archive has to go.
    Json record = testing::releaseRecord(15, QStringLiteral("2.0.1"), archive);
    h.feed.publish(record, archive);
    h.checkNow();
    EXPECT_EQ(h.state()->phase, UpdatePhase::ready);
    EXPECT_EQ(h.state()->release->file(), QStringLiteral("jelvor-windows-2.0.1-b15.zip"));
    EXPECT_EQ(h.filesInUpdates(), QStringList{QStringLiteral("jelvor-windows-2.0.1-b15.zip")});
    EXPECT_EQ(h.feed.archiveRequests(), 2);
    h.installNow();
    // The script gets native separators, so the argument is turned back before it is compared with
    // a Qt path.
    EXPECT_EQ(QDir::fromNativeSeparators(h.launcher->argument(QStringLiteral("-Archive"))),
              QDir(h.updatesDir()).filePath(QStringLiteral("jelvor-windows-2.0.1-b15.zip")));
}

TEST(UpdateController, AProgramFolderThatCannotBeWrittenBlocksTheUpdateAndInstallStartsNothing)
{
    // /proc takes no new files even from root, whereas root could write to a folder that merely
    // has read-only permissions. Where the probe says otherwise the test has nothing to show and
    // is skipped.
    if (Installer::canWrite(QStringLiteral("/proc")))
        GTEST_SKIP() << "no read-only folder here";
    UpdateHarness h;
    h.programFolderOverride = QStringLiteral("/proc");
    h.feed.publish(15);
    h.start();
    EXPECT_EQ(h.state()->phase, UpdatePhase::blocked);
    // The problem is found during the check, before the user asks to install. While it is set,
    // installNow() neither starts a process nor writes a record.
    EXPECT_EQ(h.state()->problem, InstallProblem::notWritable);
    h.installNow();
    EXPECT_EQ(h.state()->phase, UpdatePhase::blocked);
    EXPECT_TRUE(h.launcher->starts.isEmpty());
    EXPECT_EQ(h.recordText(), QStringLiteral("(none)"));
}

TEST(UpdateController, AnArchiveChangedBeforeInstallationIsNotInstalled)
{
    UpdateHarness h;
    h.feed.publish(15);
    h.start();
    // Overwrites the archive after its download was verified and the release offered. installNow()
    // therefore has to check the file again, and a mismatch ends like a failed launch: blocked,
    // with no process started.
    touch(QDir(h.updatesDir()).filePath(archive15), "tampered");
    h.installNow();
    EXPECT_EQ(h.state()->phase, UpdatePhase::blocked);
    EXPECT_TRUE(h.state()->lastAttemptFailed);
    EXPECT_TRUE(h.launcher->starts.isEmpty());
    EXPECT_EQ(h.logLines().last(), QStringLiteral("could not start the installer: ReleaseRejected: the downloaded "
                                                  "archive changed before installation"));
}

TEST(UpdateController, AnUnreadableAttemptRecordIsLoggedAndIgnored)
{
    // Broken JSON, an array, a fraction-style number and a text: only an object with an integer
    // under attempted counts. The last two do mention 15, and yet the release ends up ready, not
    // blocked as after a failed attempt.
    for (const QByteArray& record : {QByteArray("{"), QByteArray("[15]"), QByteArray("{\"attempted\":15.0}"),
                                     QByteArray("{\"attempted\":\"15\"}")}) {
        SCOPED_TRACE(record.toStdString());
        UpdateHarness h;
        h.feed.publish(15);
        h.writeRecord(record);
        h.start();
        ASSERT_FALSE(h.logLines().isEmpty());
        const QString path = QDir(h.updatesDir()).filePath(QStringLiteral("state.json"));
        // The complaint is the first line of the log, so the record is read before the check
        // writes its own lines.
        EXPECT_TRUE(h.logLines().first().startsWith(QStringLiteral("unreadable ") + path + QStringLiteral(": ")))
            << h.logLines().first().toStdString();
        EXPECT_EQ(h.state()->phase, UpdatePhase::ready);
    }
}

TEST(UpdateController, TheStatesAndProblemsHaveTheirTextForms)
{
    EXPECT_EQ(updatePhaseText(UpdatePhase::off), QStringLiteral("UpdatePhase.off"));
    EXPECT_EQ(updatePhaseText(UpdatePhase::blocked), QStringLiteral("UpdatePhase.blocked"));
    EXPECT_EQ(installProblemText(InstallProblem::notWritable), QStringLiteral("InstallProblem.notWritable"));

    const Release release(QStringLiteral("windows"), QStringLiteral("2.0"), 15, archive15, 10, QString(64, 'a'), {});
    auto s = std::make_shared<UpdateState>();
    s->lastAttemptFailed = true;
    s->release = release;
    s->problem = InstallProblem::notWritable;
    // Fields left out of the call keep their values, including the optional release and problem:
    // leaving one out does not clear it.
    const Ptr<UpdateState> next = s->copyWith({.phase = UpdatePhase::ready, .progress = 0.5});
    EXPECT_EQ(next->phase, UpdatePhase::ready);
    EXPECT_TRUE(next->lastAttemptFailed);
    EXPECT_TRUE(next->release);
    EXPECT_EQ(next->problem, InstallProblem::notWritable);
    EXPECT_DOUBLE_EQ(next->progress, 0.5);
}

} // namespace
} // namespace quillory
