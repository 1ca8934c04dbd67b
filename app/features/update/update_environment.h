#pragma once

#include "core/async/async.h"
#include "core/platform/diagnostic_log.h"
#include "core/state/state.h"
#include "features/update/app_exit.h"
#include "features/update/installer.h"
#include "features/update/update_source.h"

#include <QProcessEnvironment>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class AppLifecycle;

// The running program's build number and version.
struct RunningVersion {
    std::int64_t build = 0;
    QString version;
};

// What the updater needs on this computer. Tests make their own: a loopback
// feed with a key pair of their own, an installer over a recording launcher,
// a version, a temporary updates folder and log, a lifecycle and an exit.
struct UpdateEnvironment {
    std::shared_ptr<UpdateSource> source;
    // None where the program does not install itself.
    std::shared_ptr<Installer> installer;
    // The running build and version, or none when the build is not a number.
    std::function<Task<std::optional<RunningVersion>>()> readVersion;
    // The folder "updates" of the application-data folder.
    QString updatesDir;
    // The update log "update.log" beside "window.log".
    DiagnosticLog log{QString()};
    // Resuming checks again; none: AppLifecycle::instance().
    AppLifecycle* lifecycle = nullptr;
    // The exit after the installer started; none: AppExit::current().
    std::shared_ptr<AppExit> exit;

    // The built-in feed and key, the installer of this program (none off
    // Windows), its compiled-in version and build (no build off Windows: the
    // program only updates itself where it has a version resource), and the
    // folders of the environment.
    static Ptr<UpdateEnvironment> forThisComputer(
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

    // A build number as decimal digits only; anything else is none.
    static std::optional<std::int64_t> parseBuild(const QString& text);
};

// Closes the source's connections when disposed.
extern const Provider<Ptr<UpdateEnvironment>> updateEnvironmentProvider;

} // namespace quillory
