#pragma once

// One updater on a loopback feed: temporary folders for the program, the
// application data and the updates, a fake clock, a recording installer
// launcher and exit, and the state container around the controller.

#include "release_feed.h"

#include "core/async/scheduler.h"
#include "core/platform/app_lifecycle.h"
#include "core/state/state.h"
#include "features/update/app_exit.h"
#include "features/update/process_launcher.h"
#include "features/update/update_controller.h"
#include "features/update/update_environment.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace quillory::testing {

class RecordingProcess : public InstallerProcess {
public:
    qint64 pid() const override { return 4242; }
    void kill() override { ++kills; }
    int kills = 0;
};

// Records every start; acknowledges like the script does (writes the ready
// file named by -ReadyFile) unless told otherwise.
class RecordingLauncher : public ProcessLauncher {
public:
    enum class Behaviour { acknowledge, stayQuiet, failToStart };

    Task<std::shared_ptr<InstallerProcess>> start(QString program, QStringList arguments, QString logFile) override;

    struct Start {
        QString program;
        QStringList arguments;
        QString logFile;
        bool readyFileExistedAtStart = false;
    };
    QList<Start> starts;
    Behaviour behaviour = Behaviour::acknowledge;
    std::shared_ptr<RecordingProcess> process = std::make_shared<RecordingProcess>();

    // The value after the named argument of the last start.
    QString argument(const QString& name) const;
};

class RecordingExit : public AppExit {
public:
    void request(Answer answer) override;
    void quit(int code) override { quits.append(code); }

    // Answers at once with this, or keeps the answer for the test when none.
    std::optional<bool> answer = true;
    Answer pending;
    int requests = 0;
    QList<int> quits;
};

class UpdateHarness {
public:
    UpdateHarness();
    ~UpdateHarness();

    // Builds the container and reads the update state, which starts the
    // controller; then runs its start and waits until the first check is over.
    void start(bool waitForFirstCheck = true);
    // Drops the container (the application quits) and starts a new one on
    // the same folders, running `build`.
    void restart(std::optional<std::int64_t> build);

    Ptr<UpdateState> state();
    UpdateController& controller();
    // Spins the event loop until the state satisfies the condition.
    bool waitFor(std::function<bool(const UpdateState&)> condition, int timeoutMs = 8000);
    // Waits until no check runs and no download is under way.
    bool waitUntilSettled(int timeoutMs = 8000);
    void checkNow();
    void installNow();

    // The messages of the update log, without their times.
    QStringList logLines() const;
    QStringList filesInUpdates() const;
    QString recordText() const;
    void writeRecord(const QByteArray& bytes) const;

    QString updatesDir() const;
    QString programFolder() const;
    QString logFile() const;
    QString executable() const;

    QTemporaryDir home;
    ReleaseFeed feed;
    FakeScheduler clock;
    AppLifecycle lifecycle{LifecycleState::resumed};
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<RecordingExit> exit = std::make_shared<RecordingExit>();
    std::optional<RunningVersion> running = RunningVersion{14, QStringLiteral("1.4.0")};
    // The program folder the installer reports; none: a writable temporary one.
    std::optional<QString> programFolderOverride;
    // Besides the environment (a store, chat sessions, the agent).
    std::vector<Override> extraOverrides;
    std::unique_ptr<ProviderContainer> container;
    Ptr<UpdateEnvironment> environment;
    // Every state the controller went through, in order.
    QList<Ptr<UpdateState>> history;

private:
    Subscription subscription_;
};

} // namespace quillory::testing
