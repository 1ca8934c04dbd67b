#pragma once

#include "core/async/async.h"
#include "features/update/installer_process.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace quillory {

// Starts the install script's process; tests put a recording double here.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Starts the program with the arguments and appends every chunk of its
    // standard output and standard error, as raw bytes, to `logFile` while
    // the application runs. Completes once the process runs; throws
    // ProcessError when it cannot start.
    virtual Task<std::shared_ptr<InstallerProcess>> start(QString program, QStringList arguments, QString logFile) = 0;
};

} // namespace quillory
