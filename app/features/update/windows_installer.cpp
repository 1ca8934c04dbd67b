/*
 * Hands an archive over to a PowerShell script that runs as a separate process. launch() prepares
 * the folders, writes the script, starts it with the values built by arguments(), and then polls
 * for the ready file by which the script reports that it runs. The caller gets the process only
 * after that sign; otherwise the process is killed and an error thrown.
 */
#include "features/update/windows_installer.h"

#include "core/platform/file_system_exception.h"
#include "features/storage/durable_file.h"
#include "features/update/install_script.h"
#include "features/update/process_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillory {

WindowsInstaller::WindowsInstaller(QString executable, std::shared_ptr<ProcessLauncher> launcher, qint64 appPid,
                                   Scheduler& scheduler)
    : executable_(std::move(executable)), launcher_(std::move(launcher)), appPid_(appPid), scheduler_(&scheduler)
{
}

QString WindowsInstaller::target() const
{
    return QFileInfo(executable_).absolutePath();
}

std::optional<InstallProblem> WindowsInstaller::problem() const
{
    // Tests the program's own folder, the same one that launch() passes as -InstallDir.
    if (!canWrite(target()))
        return InstallProblem::notWritable;
    return std::nullopt;
}

QStringList WindowsInstaller::arguments(const QString& script, qint64 appPid, const QString& archive,
                                        const QString& installDir, const QString& exe, const QString& work,
                                        const QString& log, const QString& sha256, const QString& readyFile)
{
    const auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
    // PowerShell treats everything after -File and its path as the script's own parameters, so its
    // own switches must stay in front. Paths get native separators; exe is a bare file name and
    // the hash is no path, so both pass unchanged.
    return {QStringLiteral("-NoProfile"),  QStringLiteral("-NonInteractive"), QStringLiteral("-ExecutionPolicy"),
            QStringLiteral("Bypass"),      QStringLiteral("-WindowStyle"),    QStringLiteral("Hidden"),
            QStringLiteral("-File"),       native(script),                    QStringLiteral("-AppPid"),
            QString::number(appPid),       QStringLiteral("-Archive"),        native(archive),
            QStringLiteral("-InstallDir"), native(installDir),                QStringLiteral("-Exe"),
            exe,                           QStringLiteral("-Work"),           native(work),
            QStringLiteral("-Log"),        native(log),                       QStringLiteral("-ExpectedSha256"),
            sha256,                        QStringLiteral("-ReadyFile"),      native(readyFile)};
}

Task<std::shared_ptr<InstallerProcess>> WindowsInstaller::launch(QString archive, QString sha256, QString logFile,
                                                                 QString workFolder)
{
    // Copies: nothing of this object is touched once the launch waits.
    const std::shared_ptr<ProcessLauncher> launcher = launcher_;
    // Copied as a plain pointer, so the scheduler itself must outlive the wait, even if this
    // installer does not.
    Scheduler* scheduler = scheduler_;
    const QString installDir = target();
    const QString exe = QFileInfo(executable_).fileName();
    const qint64 appPid = appPid_;

    // Both folders must exist before the script is written and the process is started with its log
    // file.
    durable_file::makeFolder(workFolder);
    durable_file::makeFolder(QFileInfo(logFile).absolutePath());
    const QDir work(workFolder);
    const QString script = work.filePath(QStringLiteral("install.ps1"));
    // Written anew for each launch, so a script left in the folder by an earlier one is not what
    // runs.
    durable_file::writeSynced(script, installScript());
    // Only the acknowledgement of the script started now counts.
    const QString ready = work.filePath(QStringLiteral("ready"));
    durable_file::remove(ready);

    const QStringList args = arguments(script, appPid, archive, installDir, exe, workFolder, logFile, sha256, ready);
    // The old ready file is removed before this start; removing it afterwards could delete the new
    // script's acknowledgement.
    std::shared_ptr<InstallerProcess> process = co_await launcher->start(powershell, args, logFile);

    // Looks before it waits, so a script that has already answered costs no delay.
    for (int attempt = 0; attempt < acknowledgeTries; ++attempt) {
        if (QFileInfo::exists(ready)) {
            durable_file::remove(ready);
            co_return process;
        }
        co_await delay(acknowledgeWaitMs, {}, *scheduler);
    }
    // Killed before the error is reported, so that a slow script does not carry on with an
    // installation the caller believes has failed.
    process->kill();
    throw ProcessError(powershell, QStringLiteral("Updater did not acknowledge startup"));
}

} // namespace quillory
