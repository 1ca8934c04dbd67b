/*
 * Puts a real UpdateSource and WindowsInstaller into an UpdateEnvironment, with a recording
 * launcher and exit in the places that would touch the system, and drives the controller through a
 * ProviderContainer. start() has to come first: state(), controller() and the waits built on them
 * use the container it creates. States reach a test in two ways, as the current one through
 * state() and as the full sequence in history, which a subscription fills. The log and record
 * helpers bypass the controller and work on the files below the temporary home folder.
 */
#include "update_harness.h"

#include "support/await_task.h"

#include "features/update/process_error.h"
#include "features/update/windows_installer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillory::testing {

Task<std::shared_ptr<InstallerProcess>> RecordingLauncher::start(QString program, QStringList arguments,
                                                                  QString logFile)
{
    Start record{program, arguments, logFile};
    // The path is the element after the flag. An absent flag and a flag at the very end both give
    // an empty path, which counts as no ready file.
    const qsizetype ready = arguments.indexOf(QStringLiteral("-ReadyFile"));
    const QString readyFile = ready >= 0 ? QDir::fromNativeSeparators(arguments.value(ready + 1)) : QString();
    // Looked up before the acknowledgement below writes the file; later it would be true for that
    // start in any case.
    record.readyFileExistedAtStart = !readyFile.isEmpty() && QFileInfo::exists(readyFile);
    // Appended before the behaviour is applied, so a start that fails is recorded too.
    starts.append(record);
    if (behaviour == Behaviour::failToStart)
        throw ProcessError(program, QStringLiteral("Process failed to start: No such file or directory"));
    if (behaviour == Behaviour::acknowledge && !readyFile.isEmpty()) {
        QFile file(readyFile);
        if (file.open(QIODevice::WriteOnly))
            file.write("ready");
    }
    // A copy: GCC 12 moves a member named in co_return.
    std::shared_ptr<InstallerProcess> started = process;
    co_return started;
}

QString RecordingLauncher::argument(const QString& name) const
{
    if (starts.isEmpty())
        return {};
    const QStringList& args = starts.last().arguments;
    // value() tolerates an index past the end, so a missing name and a name without a value both
    // read as an empty string.
    const qsizetype at = args.indexOf(name);
    return at >= 0 ? args.value(at + 1) : QString();
}

void RecordingExit::request(Answer answer)
{
    ++requests;
    // Tests whether an answer is set, not what it is: a preset false is also delivered at once,
    // inside this call. Without one, a second request replaces the pending callback of the first.
    if (this->answer)
        answer(*this->answer);
    else
        pending = std::move(answer);
}

UpdateHarness::UpdateHarness()
{
    // programFolderOverride is still empty here, so this is home/program; a folder set by a test
    // later is not created.
    QDir().mkpath(programFolder());
    QFile program(executable());
    if (program.open(QIODevice::WriteOnly))
        program.write("MZ");
}

UpdateHarness::~UpdateHarness()
{
    // Released before the container it listens to, so that the teardown adds nothing to history.
    subscription_.reset();
    container.reset();
    // Requests still under way end now, while the folders still exist.
    if (environment)
        environment->source->close();
    spinFor(30);
}

QString UpdateHarness::updatesDir() const
{
    return home.filePath(QStringLiteral("Quillory/updates"));
}

QString UpdateHarness::programFolder() const
{
    return programFolderOverride.value_or(home.filePath(QStringLiteral("program")));
}

QString UpdateHarness::executable() const
{
    return QDir(programFolder()).filePath(QStringLiteral("quillory.exe"));
}

QString UpdateHarness::logFile() const
{
    return home.filePath(QStringLiteral("Quillory/logs/update.log"));
}

void UpdateHarness::start(bool waitForFirstCheck)
{
    UpdateSourceOptions options;
    options.feedAddress = feed.feedAddress();
    options.publicKey = feed.key.publicKey();
    // Connect and head limits used up one after the other make 6 s, still within the 8 s that
    // waitFor() allows by default.
    options.connect = std::chrono::milliseconds(3000);
    options.head = std::chrono::milliseconds(3000);
    options.silence = std::chrono::milliseconds(3000);

    auto env = std::make_shared<UpdateEnvironment>();
    env->source = std::make_shared<UpdateSource>(options);
    env->installer = std::make_shared<WindowsInstaller>(executable(), launcher, 777, clock);
    // A copy, so that restart() can change running without altering what this environment reports.
    const std::optional<RunningVersion> version = running;
    env->readVersion = [version]() -> Task<std::optional<RunningVersion>> { co_return version; };
    env->updatesDir = updatesDir();
    env->log = DiagnosticLog(logFile());
    env->lifecycle = &lifecycle;
    env->exit = exit;
    environment = env;

    history.clear();
    std::vector<Override> overrides{updateEnvironmentProvider.overrideWithValue(env)};
    // Copied into the container's options here: a test has to fill extraOverrides before start().
    overrides.insert(overrides.end(), extraOverrides.begin(), extraOverrides.end());
    container = std::make_unique<ProviderContainer>(ContainerOptions{.overrides = overrides, .scheduler = &clock});
    // fireImmediately delivers the state present at this call too, so history begins with the
    // controller's first state.
    subscription_ = container->listen(
        updateProvider, [this](const Ptr<UpdateState>*, const Ptr<UpdateState>& next) { history.append(next); },
        ListenOptions{.fireImmediately = true, .onError = {}});
    // Work on the fake clock runs only when told to. Without this the wait below could take the
    // untouched first state for a settled one.
    clock.runDue();
    if (waitForFirstCheck)
        waitUntilSettled();
}

void UpdateHarness::restart(std::optional<std::int64_t> build)
{
    // Needs an earlier start(). The old source is closed before the new one works on the same
    // folders. Launcher, exit, feed and clock carry on with their records; only history begins
    // anew.
    subscription_.reset();
    container.reset();
    environment->source->close();
    spinFor(20);
    if (build)
        running = RunningVersion{*build, QStringLiteral("next")};
    else
        running.reset();
    start();
}

Ptr<UpdateState> UpdateHarness::state()
{
    return container->read(updateProvider);
}

UpdateController& UpdateHarness::controller()
{
    return *container->notifier(updateProvider);
}

bool UpdateHarness::waitFor(std::function<bool(const UpdateState&)> condition, int timeoutMs)
{
    return waitUntil([&] { return condition(*state()); }, timeoutMs);
}

bool UpdateHarness::waitUntilSettled(int timeoutMs)
{
    return waitFor([](const UpdateState& s) { return !s.checking && s.phase != UpdatePhase::downloading; },
                   timeoutMs);
}

void UpdateHarness::checkNow()
{
    awaitTask(controller().check());
}

void UpdateHarness::installNow()
{
    awaitTask(controller().install());
}

QStringList UpdateHarness::logLines() const
{
    QFile file(logFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // The time ends at the first blank: "10:00 check started" becomes "check started". Without
        // a blank, indexOf() gives -1 and mid(0) keeps the whole line.
        const qsizetype blank = line.indexOf(' ');
        lines.append(QString::fromUtf8(line.mid(blank + 1)));
    }
    return lines;
}

QStringList UpdateHarness::filesInUpdates() const
{
    return QDir(updatesDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString UpdateHarness::recordText() const
{
    QFile file(QDir(updatesDir()).filePath(QStringLiteral("state.json")));
    // Tells a missing record from an empty one, which gives an empty string.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(none)");
    return QString::fromUtf8(file.readAll());
}

void UpdateHarness::writeRecord(const QByteArray& bytes) const
{
    QDir().mkpath(updatesDir());
    QFile file(QDir(updatesDir()).filePath(QStringLiteral("state.json")));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace quillory::testing
