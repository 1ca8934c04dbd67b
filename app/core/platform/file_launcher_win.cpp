#include "core/platform/file_launcher.h"

#include "core/platform/debug_output.h"
#include "core/platform/explorer_arguments_win.h"

#include <QDir>
#include <QProcess>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace quillory {

QCoro::Task<> revealFile(QString path)
{
    auto explorer = std::make_unique<QProcess>();
    explorer->setProgram(QStringLiteral("explorer"));
    // "/select," and the path, always quoted: QProcess would leave a path
    // without blanks unquoted, and the explorer splits it at its commas.
    explorer->setNativeArguments(
        QString::fromStdWString(explorerSelectArguments(QDir::toNativeSeparators(path).toStdWString())));
    explorer->setProcessChannelMode(QProcess::MergedChannels);
    // On Windows the process is created within start(): it is running or it failed.
    explorer->start();
    if (explorer->state() == QProcess::NotRunning) {
        debugLine(QStringLiteral("could not start explorer: ") + explorer->errorString());
        co_return;
    }
    // Its exit code and output mean nothing: explorer answers 1 even when it worked.
    co_await qCoro(explorer.get(), &QProcess::finished);
}

} // namespace quillory
