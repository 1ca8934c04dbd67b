#include "features/agent/session/turn_tools.h"

namespace quillory {

const Provider<std::shared_ptr<TurnTools>> turnToolsProvider([](Ref&) { return std::shared_ptr<TurnTools>(); });

const Provider<std::shared_ptr<SessionUploads>> sessionUploadsProvider(
    [](Ref&) { return std::shared_ptr<SessionUploads>(); });

} // namespace quillory
