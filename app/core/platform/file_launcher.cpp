/*
 * Hands local paths to the desktop as file URLs; neither coroutine waits for the program that
 * opens them, and a refusal only leaves a debug line.
 */
#include "core/platform/file_launcher.h"

#include "core/platform/debug_output.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quillory {

namespace {

void openWithDefault(const QUrl& url)
{
    if (!QDesktopServices::openUrl(url))
        debugLine(QStringLiteral("could not open ") + url.toString());
}

} // namespace

QCoro::Task<> openFile(QString path)
{
    openWithDefault(QUrl::fromLocalFile(path));
    co_return;
}

#ifndef Q_OS_WIN
// Windows has its own definition in file_launcher_win.cpp, so this one is left out there to avoid
// defining the function twice.
QCoro::Task<> revealFile(QString path)
{
    openWithDefault(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    co_return;
}
#endif

} // namespace quillory
