#pragma once

#include "core/async/async.h"
#include "core/state/state.h"
#include "features/update/update_environment.h"
#include "features/update/update_state.h"

#include <QMetaObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QObject;

namespace quillory {

// Decides when to look for a new release, downloads and verifies it, tells
// the interface what stage the update is in, and hands a verified archive to
// the installer. Created the first time its state is read; the first check
// runs right after, then every 1800 s and when the application comes back to
// the foreground (unless the last check is at most 300 s old). Failures
// never reach the user as messages: they become lines of the update log and
// the flags of the state.
class UpdateController : public Notifier<Ptr<UpdateState>>, public std::enable_shared_from_this<UpdateController> {
public:
    static constexpr std::int64_t checkEveryMs = 1800 * 1000;
    static constexpr std::int64_t resumeQuietMs = 300 * 1000;

    UpdateController();
    ~UpdateController() override;

    Ptr<UpdateState> build(Ref& ref) override;

    // One feed check; ignored while the build is unknown, a check runs, or
    // the phase is downloading or installing.
    Task<> check();
    // Installs the verified archive and quits; called after the work was
    // saved. Ignored without an archive or while installing.
    Task<> install();
    // The update log's file.
    QString logPath() const;

    // The attempt record "state.json" in the updates folder.
    QString recordPath() const;

private:
    Task<> start();
    void settle(const Release& release);
    void clean(const std::optional<QString>& keep);
    std::optional<std::int64_t> readAttempt();
    void writeAttempt(std::int64_t build);
    void forgetAttempt();
    void log(const QString& message) const;
    void armTimer();
    void listenForResume();
    std::optional<InstallProblem> installProblem() const;

    Ptr<UpdateEnvironment> env_;
    Scheduler* scheduler_ = nullptr;
    TimerHandle startTimer_;
    TimerHandle timer_;
    std::unique_ptr<QObject> resumeListener_;
    std::optional<std::int64_t> lastCheckMs_;
    std::optional<QString> downloadedFile_;
    std::optional<std::int64_t> attemptedBuild_;
};

extern const NotifierProvider<UpdateController> updateProvider;

} // namespace quillory
