#include "features/update/script_process_launcher.h"

#include "features/update/process_error.h"

#include <QFile>
#include <QPointer>
#include <QProcess>

namespace quillory {

namespace {

// The script's own output goes to the update log as it is; a log that cannot
// be written loses the output, not the installation.
void appendRaw(const QString& logFile, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    QFile log(logFile);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        (void)log.write(bytes);
}

class ScriptProcess final : public InstallerProcess {
public:
    ScriptProcess(QProcess* process) : process_(process), pid_(process->processId()) {}

    qint64 pid() const override { return pid_; }

    void kill() override
    {
        if (process_ && process_->state() != QProcess::NotRunning)
            process_->kill();
    }

private:
    QPointer<QProcess> process_;
    qint64 pid_;
};

} // namespace

Task<std::shared_ptr<InstallerProcess>> ScriptProcessLauncher::start(QString program, QStringList arguments,
                                                                      QString logFile)
{
    auto* process = new QProcess();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                     [process, logFile] { appendRaw(logFile, process->readAllStandardOutput()); });
    QObject::connect(process, &QProcess::readyReadStandardError, process,
                     [process, logFile] { appendRaw(logFile, process->readAllStandardError()); });
    QObject::connect(process, &QProcess::finished, process, [process, logFile] {
        appendRaw(logFile, process->readAllStandardOutput());
        appendRaw(logFile, process->readAllStandardError());
        // An ended process can go: nothing is left to kill.
        process->deleteLater();
    });

    OneShot<bool> started;
    // Queued, so that the launch resumes on its own turn of the loop and not
    // inside QProcess's signal.
    QObject::connect(process, &QProcess::started, process, [started] { started.resolve(true); }, Qt::QueuedConnection);
    QObject::connect(
        process, &QProcess::errorOccurred, process,
        [started](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                started.resolve(false);
        },
        Qt::QueuedConnection);
    process->start(QIODevice::ReadOnly);

    const bool running = co_await started;
    if (!running) {
        const QString why = process->errorString();
        process->deleteLater();
        throw ProcessError(program, why);
    }
    co_return std::make_shared<ScriptProcess>(process);
}

} // namespace quillory
