/*
 * Defines two providers: turn tools, built by makeAppTurnTools from the container's ref, and
 * session uploads, null unless overridden.
 */
#include "features/agent/session/turn_tools.h"
#include "features/agent/tools/app_turn_tools.h"

namespace quillory {

const Provider<std::shared_ptr<TurnTools>> turnToolsProvider([](Ref& ref) { return makeAppTurnTools(ref); });

const Provider<std::shared_ptr<SessionUploads>> sessionUploadsProvider(
    [](Ref&) { return std::shared_ptr<SessionUploads>(); });

} // namespace quillory
