#pragma once

#include "core/state/state.h"
#include "features/access/service_status.h"

#include <memory>

namespace quillory {

// The service status of the access gate: made with the current string set
// and started when first read; invalidating it (after a new key is stored)
// disposes the old status and starts a fresh one, which checks at once.
extern const Provider<std::shared_ptr<ServiceStatus>> serviceStatusProvider;

// Whether the access gate is in force: false unless overridden; the
// application entry overrides it with true.
extern const Provider<bool> desktopAccessEnabledProvider;

} // namespace quillory
