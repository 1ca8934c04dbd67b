/*
 * Runs the update from feed check to restart. build() schedules start(), which learns the running
 * build, judges the previous attempt from state.json, arms the timer and the resume listener and
 * runs the first check(). check() downloads a newer release and settle() publishes it as ready or
 * blocked; install() then verifies the archive again, records the attempt, launches the installer
 * and asks the application to quit. The phase and the checking flag in the state keep these tasks
 * from overlapping. After a suspension the controller may be unmounted, so mounted() is tested
 * before the state is touched again.
 */
#include "features/update/update_controller.h"

#include "core/json/json.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/debug_output.h"
#include "core/platform/file_system_exception.h"
#include "features/storage/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

namespace quillory {

namespace {

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Last stop for exceptions that leave a spawned task; they go to the debug output, not to the
// update log.
void logLost(std::exception_ptr error)
{
    debugLine(QStringLiteral("update task failed: ") + errorText(error));
}

} // namespace

const NotifierProvider<UpdateController> updateProvider;

UpdateController::UpdateController() = default;
UpdateController::~UpdateController() = default;

Ptr<UpdateState> UpdateController::build(Ref& ref)
{
    env_ = ref.read(updateEnvironmentProvider);
    scheduler_ = &ref.scheduler();
    // Destroying the listener object also ends its connection to the lifecycle signal, because it
    // is that connection's context.
    ref.onDispose([this] {
        startTimer_.cancel();
        timer_.cancel();
        resumeListener_.reset();
    });
    // The callbacks hold weak pointers, so a pending timer does not keep the controller alive. The
    // delay of 0 leaves start() to the scheduler, so that its state changes follow the initial
    // state returned below.
    std::weak_ptr<UpdateController> weak = weak_from_this();
    startTimer_ = scheduler_->start(0, [weak] {
        if (auto self = weak.lock())
            spawn(self->start(), logLost);
    });
    return UpdateState::starting(UpdatePhase::idle);
}

QString UpdateController::logPath() const
{
    return env_ ? env_->log.file() : QString();
}

// Needs build() to have run, since it reads env_ without the test that logPath() makes.
QString UpdateController::recordPath() const
{
    return QDir(env_->updatesDir).filePath(QStringLiteral("state.json"));
}

void UpdateController::log(const QString& message) const
{
    env_->log.add(message);
}

std::optional<InstallProblem> UpdateController::installProblem() const
{
    if (!env_->installer)
        return InstallProblem::notInstalled;
    return env_->installer->problem();
}

Task<> UpdateController::start()
{
    // Keeps the controller alive while the coroutine is suspended; the other tasks here do the
    // same.
    auto self = shared_from_this();
    std::optional<RunningVersion> running;
    try {
        running = co_await env_->readVersion();
    } catch (...) {
        debugLine(QStringLiteral("could not read the program's version: ") + errorText(std::current_exception()));
        running.reset();
    }
    if (!mounted())
        co_return;
    // Without a build number there is nothing to compare releases with, so neither the timer nor
    // the resume listener is set up.
    if (!running) {
        log(QStringLiteral("the app has no build number: it does not update itself"));
        setState(UpdateState::starting(UpdatePhase::off));
        co_return;
    }
    setState(state()->copyWith({.version = running->version, .build = running->build}));

    attemptedBuild_ = readAttempt();
    if (attemptedBuild_) {
        const QString build = QString::number(running->build);
        const QString attempted = QString::number(*attemptedBuild_);
        // With attempt 58 on record, running build 58 or later means it took and the record goes.
        // Still running 57 keeps the number, so settle() blocks release 58 but lets 59 through.
        if (running->build >= *attemptedBuild_) {
            log(QStringLiteral("now build ") + build + QStringLiteral(": the update to ") + attempted +
                QStringLiteral(" took"));
            attemptedBuild_.reset();
            forgetAttempt();
        } else {
            log(QStringLiteral("still build ") + build + QStringLiteral(" after restarting to install ") + attempted +
                QStringLiteral(": see the installer lines"));
        }
    }

    armTimer();
    listenForResume();
    co_await check();
}

void UpdateController::armTimer()
{
    std::weak_ptr<UpdateController> weak = weak_from_this();
    timer_ = scheduler_->start(checkEveryMs, [weak] {
        auto self = weak.lock();
        if (!self || !self->mounted())
            return;
        // Armed again before the check starts, so the rhythm does not depend on how that check
        // ends.
        self->armTimer();
        spawn(self->check(), logLost);
    });
}

void UpdateController::listenForResume()
{
    resumeListener_ = std::make_unique<QObject>();
    AppLifecycle* lifecycle = env_->lifecycle ? env_->lifecycle : &AppLifecycle::instance();
    std::weak_ptr<UpdateController> weak = weak_from_this();
    QObject::connect(lifecycle, &AppLifecycle::changed, resumeListener_.get(), [weak](LifecycleState next) {
        if (next != LifecycleState::resumed)
            return;
        auto self = weak.lock();
        if (!self || !self->mounted())
            return;
        // A resume exactly 300 s after the last check is still skipped. Before any check has begun
        // there is no time to compare, and the check runs.
        if (self->lastCheckMs_ && self->scheduler_->nowMs() - *self->lastCheckMs_ <= resumeQuietMs)
            return;
        spawn(self->check(), logLost);
    });
}

Task<> UpdateController::check()
{
    auto self = shared_from_this();
    if (!mounted())
        co_return;
    {
        // There is no suspension between this test and setting `checking`, so a second call finds
        // the flag set and returns.
        const Ptr<UpdateState> current = state();
        if (!current->build || current->checking || current->phase == UpdatePhase::downloading ||
            current->phase == UpdatePhase::installing)
            co_return;
        // Taken when the check begins, so a failed check also counts towards the quiet time after
        // a resume.
        lastCheckMs_ = scheduler_->nowMs();
        setState(current->copyWith({.checking = true}));
    }

    std::exception_ptr failure;
    try {
        const Release release = co_await env_->source->latest();
        if (!mounted())
            co_return;
        const Ptr<UpdateState> current = state();
        // An equal build is not an update: running 57 and offered 57 ends here. The fresh state
        // drops any earlier release, and clean() without a name to keep removes every leftover
        // archive.
        if (release.build() <= *current->build) {
            auto upToDate = std::make_shared<UpdateState>();
            upToDate->phase = UpdatePhase::idle;
            upToDate->version = current->version;
            upToDate->build = current->build;
            setState(upToDate);
            clean(std::nullopt);
            co_return;
        }
        // An archive already fetched for this build is used again instead of being downloaded at
        // every check.
        if (current->release && current->release->build() == release.build() && downloadedFile_ &&
            QFileInfo::exists(*downloadedFile_)) {
            // Only an archive of this release's name is this release's.
            if (fileName(*downloadedFile_) == release.file()) {
                settle(release);
                co_return;
            }
            (void)QFile::remove(*downloadedFile_);
            downloadedFile_.reset();
        }

        // The check goes on through the download: `checking` stays set until it settles or fails, so
        // nothing reads the release as ready before its archive is here.
        setState(current->copyWith({.phase = UpdatePhase::downloading, .release = release, .progress = 0.0}));
        std::weak_ptr<UpdateController> weak = self;
        auto progress = [weak](double fraction) {
            auto controller = weak.lock();
            // A report that arrives after the download has ended is dropped, so it cannot
            // overwrite the progress of a settled state.
            if (!controller || !controller->mounted() || controller->state()->phase != UpdatePhase::downloading)
                return;
            controller->setState(controller->state()->copyWith({.progress = fraction}));
        };
        const QString archive = co_await env_->source->download(release, env_->updatesDir, progress);
        downloadedFile_ = archive;
        if (!mounted())
            co_return;
        log(QStringLiteral("downloaded and verified ") + fileName(archive));
        // Older archives go only once the new one is here.
        clean(fileName(archive));
        settle(release);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    log(QStringLiteral("check failed: ") + errorText(failure));
    if (!mounted())
        co_return;
    const Ptr<UpdateState> current = state();
    UpdateState::Change change{.checking = false, .checkFailed = true};
    // Only a broken download falls back to idle. If the feed could not be read while an earlier
    // release was ready, that phase stays and the release can still be installed.
    if (current->phase == UpdatePhase::downloading)
        change.phase = UpdatePhase::idle;
    setState(current->copyWith(change));
}

// Publishes the outcome for a downloaded release. The state is built anew rather than copied, so
// `checking` and `checkFailed` return to their defaults.
void UpdateController::settle(const Release& release)
{
    const std::optional<InstallProblem> problem = installProblem();
    // An attempt at this build or a later one that did not take blocks the release; a higher build
    // number gets a new chance.
    const bool attemptFailed = attemptedBuild_ && *attemptedBuild_ >= release.build();
    const Ptr<UpdateState> current = state();
    auto next = std::make_shared<UpdateState>();
    next->phase = problem || attemptFailed ? UpdatePhase::blocked : UpdatePhase::ready;
    next->version = current->version;
    next->build = current->build;
    next->release = release;
    next->progress = 1.0;
    next->problem = problem;
    next->lastAttemptFailed = attemptFailed;
    setState(next);
}

Task<> UpdateController::install()
{
    auto self = shared_from_this();
    if (!mounted())
        co_return;
    const Ptr<UpdateState> current = state();
    // A blocked phase is not excluded, so a release whose last attempt failed can be tried again.
    if (!current->release || !downloadedFile_ || current->phase == UpdatePhase::installing)
        co_return;
    // Copies, because the state and downloadedFile_ may change while this task is suspended.
    const Release release = *current->release;
    const QString archive = *downloadedFile_;
    if (const std::optional<InstallProblem> problem = installProblem()) {
        setState(current->copyWith({.phase = UpdatePhase::blocked, .problem = problem}));
        co_return;
    }
    setState(current->copyWith({.phase = UpdatePhase::installing}));

    const std::shared_ptr<Installer> installer = env_->installer;
    std::shared_ptr<InstallerProcess> process;
    std::exception_ptr failure;
    try {
        // The archive may have lain on disk since its download, so it is checked once more right
        // before use.
        co_await env_->source->verifyArchive(release, archive);
        // Written before the launch, because the next start of the program needs it to tell
        // whether the update took.
        writeAttempt(release.build());
        log(QStringLiteral("restarting to install ") + fileName(archive) + QStringLiteral(" over ") +
            installer->target());
        process = co_await installer->launch(archive, release.sha256(), logPath(),
                                             QDir(env_->updatesDir).filePath(QStringLiteral("work")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        log(QStringLiteral("could not start the installer: ") + errorText(failure));
        // The file goes but the number stays in memory, so settle() shows the release as blocked
        // for the rest of this run, while the next start finds no failed attempt.
        forgetAttempt();
        attemptedBuild_ = release.build();
        if (mounted())
            settle(release);
        co_return;
    }

    const std::shared_ptr<AppExit> exit = env_->exit ? env_->exit : AppExit::current();
    OneShot<bool> answer;
    // The exit request answers through a callback; OneShot turns that answer into something this
    // coroutine can await.
    exit->request([answer](bool proceed) { answer.resolve(proceed); });
    if (co_await answer) {
        // The installer waits for this process to end before it changes anything.
        exit->quit(0);
        co_return;
    }
    // The installer is already running and waiting, so it has to be ended when the application
    // stays open. attemptedBuild_ is not set here: a refused quit is not a failed attempt, and the
    // release can become ready again.
    process->kill();
    log(QStringLiteral("the app did not quit: the installer gives up and the update waits"));
    forgetAttempt();
    if (mounted())
        settle(release);
}

void UpdateController::clean(const std::optional<QString>& keep)
{
    const QDir folder(env_->updatesDir);
    if (!folder.exists())
        return;
    try {
        const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& file : files) {
            // The prefix spares state.json and other files in the folder. When `keep` is empty the
            // comparison holds for every name, so all archives go.
            if (file.fileName().startsWith(QStringLiteral("jelvor-")) && file.fileName() != keep)
                durable_file::remove(file.filePath());
        }
    } catch (const FileSystemException& e) {
        // The first file that cannot be removed ends the cleaning with a log line; the check that
        // called it carries on.
        log(QStringLiteral("could not clean ") + env_->updatesDir + QStringLiteral(": ") + e.message());
    }
}

// A missing file or key quietly means no attempt. Unreadable content means the same but leaves a
// log line, so a damaged record does not stop the updater from starting.
std::optional<std::int64_t> UpdateController::readAttempt()
{
    const QString path = recordPath();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemException(path, file.errorString());
        const Json record = json::parse(file.readAll());
        if (!record.is_object())
            throw JsonError("the record is not a JSON object");
        const auto it = record.find("attempted");
        if (it == record.end())
            return std::nullopt;
        // An unsigned value above INT64_MAX would turn negative in the conversion below, so it is
        // refused along with non-integers.
        if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
            throw JsonTypeError(std::string("\"attempted\" must be an integer, not ") + json::typeName(*it));
        return it->get<std::int64_t>();
    } catch (const FileSystemException& e) {
        log(QStringLiteral("unreadable ") + path + QStringLiteral(": ") + e.message());
    } catch (const std::exception& e) {
        log(QStringLiteral("unreadable ") + path + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

// An exception from here reaches the handler in install(), so the installer is not launched
// without a record.
void UpdateController::writeAttempt(std::int64_t build)
{
    durable_file::makeFolder(env_->updatesDir);
    Json record = Json::object();
    record["attempted"] = build;
    durable_file::writeSynced(recordPath(), json::dumpBytes(record));
}

// A failed delete is only logged, since callers still have to publish a state; the record left
// behind is read again at the next start.
void UpdateController::forgetAttempt()
{
    const QString path = recordPath();
    try {
        durable_file::remove(path);
    } catch (const FileSystemException& e) {
        log(QStringLiteral("could not delete ") + path + QStringLiteral(": ") + e.message());
    }
}

} // namespace quillory
