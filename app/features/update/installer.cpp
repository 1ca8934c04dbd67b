/*
 * Chooses the installer for the platform, null outside Windows, and tests by trial whether a
 * folder can be written.
 */
#include "features/update/installer.h"

#include "features/update/script_process_launcher.h"
#include "features/update/windows_installer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillory {

std::shared_ptr<Installer> Installer::forThisComputer()
{
#ifdef Q_OS_WIN
    const QString executable = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    return std::make_shared<WindowsInstaller>(executable, std::make_shared<ScriptProcessLauncher>(),
                                              QCoreApplication::applicationPid());
#else
    return nullptr;
#endif
}

bool Installer::canWrite(const QString& folder)
{
    QFile probe(QDir(folder).filePath(probeFileName));
    // Truncate lets a probe file left by an interrupted run be reused.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    probe.close();
    // Removal counts too: a folder that allows creating but not deleting is reported as not
    // writable.
    return probe.remove();
}

} // namespace quillory
