#pragma once

#include "features/update/process_launcher.h"

namespace quillory {

// The real launcher, over QProcess. The process object has no parent and is
// never destroyed while the script runs (destroying it would kill the
// script), so the application can quit with the installer still running;
// only a process that has ended is cleaned up.
class ScriptProcessLauncher final : public ProcessLauncher {
public:
    Task<std::shared_ptr<InstallerProcess>> start(QString program, QStringList arguments, QString logFile) override;
};

} // namespace quillory
