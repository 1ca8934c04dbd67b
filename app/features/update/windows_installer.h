#pragma once

#include "core/async/scheduler.h"
#include "features/update/installer.h"
#include "features/update/process_launcher.h"

#include <QStringList>

namespace quillory {

// Installs through the PowerShell script install.ps1: written to the work
// folder, started hidden with named parameters, and given about 10 s to
// acknowledge its start through the ready file before it is killed.
class WindowsInstaller final : public Installer {
public:
    static inline const QString powershell = QStringLiteral("powershell.exe");
    static constexpr int acknowledgeTries = 100;
    static constexpr int acknowledgeWaitMs = 100;

    // executable: the running program's file. appPid: the process the
    // script waits for (this one). The scheduler paces the wait for the
    // acknowledgement (a fake one in tests).
    WindowsInstaller(QString executable, std::shared_ptr<ProcessLauncher> launcher, qint64 appPid,
                     Scheduler& scheduler = Scheduler::system());

    const QString& executable() const { return executable_; }
    QString target() const override;
    std::optional<InstallProblem> problem() const override;
    Task<std::shared_ptr<InstallerProcess>> launch(QString archive, QString sha256, QString logFile,
                                                   QString workFolder) override;

    // The arguments of powershell.exe, in order.
    static QStringList arguments(const QString& script, qint64 appPid, const QString& archive,
                                 const QString& installDir, const QString& exe, const QString& work,
                                 const QString& log, const QString& sha256, const QString& readyFile);

private:
    QString executable_;
    std::shared_ptr<ProcessLauncher> launcher_;
    qint64 appPid_;
    Scheduler* scheduler_;
};

} // namespace quillory
