#pragma once

#include <QString>

namespace quillory {

// The stage of the self-update, in this order.
enum class UpdatePhase {
    off,         // the running program has no build number: it never updates itself
    idle,        // nothing offered: no check yet, up to date, or the last download failed
    downloading, // a newer release is being downloaded
    ready,       // a verified archive waits to be installed
    installing,  // the installer is starting and the application is about to quit
    blocked,     // a verified archive waits, but the installation cannot run or did not take
};

// "UpdatePhase." and the value's name.
QString updatePhaseText(UpdatePhase phase);

} // namespace quillory
