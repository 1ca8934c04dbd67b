#pragma once

#include "core/state/state.h"
#include "features/agent/data/agent_client.h"

#include <memory>
#include <vector>

namespace quillory {

// The service client of the application: the HTTP client over the loaded
// service configuration, or the unavailable client whose reason is the
// configuration problem. Rebuilt when invalidated (a new key, a reset
// address); the old client is then closed.
extern const Provider<std::shared_ptr<AgentClient>> agentClientProvider;

// The overrides that bind the document review (a lower layer) to this
// client; the application's container is made with them:
//   ProviderContainer app({.overrides = agentServiceOverrides()});
std::vector<Override> agentServiceOverrides();

} // namespace quillory
