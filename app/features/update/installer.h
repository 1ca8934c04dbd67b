#pragma once

#include "core/async/async.h"
#include "features/update/install_problem.h"
#include "features/update/installer_process.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillory {

// Replaces the running program's folder with a verified release archive.
class Installer {
public:
    virtual ~Installer() = default;

    // The install folder: the folder of the running program.
    virtual QString target() const = 0;
    // Why this computer cannot install, or none.
    virtual std::optional<InstallProblem> problem() const = 0;
    // Writes and starts the install script and completes once it has
    // acknowledged its start; it then waits for the application to quit.
    // Throws FileSystemException or ProcessError.
    virtual Task<std::shared_ptr<InstallerProcess>> launch(QString archive, QString sha256, QString logFile,
                                                           QString workFolder) = 0;

    // The installer of the running program: a WindowsInstaller on Windows;
    // none elsewhere, where the program does not install itself.
    static std::shared_ptr<Installer> forThisComputer();

    // Whether a file can be created and deleted in the folder (through the
    // probe file ".jelvor-update-probe", which does not remain).
    static bool canWrite(const QString& folder);

    static inline const QString probeFileName = QStringLiteral(".jelvor-update-probe");
};

} // namespace quillory
