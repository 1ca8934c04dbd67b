/*
 * Turns an update phase into a fixed text, one case for each enumerator.
 */
#include "features/update/update_phase.h"

namespace quillory {

QString updatePhaseText(UpdatePhase phase)
{
    switch (phase) {
    case UpdatePhase::off: return QStringLiteral("UpdatePhase.off");
    case UpdatePhase::idle: return QStringLiteral("UpdatePhase.idle");
    case UpdatePhase::downloading: return QStringLiteral("UpdatePhase.downloading");
    case UpdatePhase::ready: return QStringLiteral("UpdatePhase.ready");
    case UpdatePhase::installing: return QStringLiteral("UpdatePhase.installing");
    case UpdatePhase::blocked: return QStringLiteral("UpdatePhase.blocked");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new phase is not handled here.
    return {};
}

} // namespace quillory
