#pragma once

// The state container in one include: ProviderContainer, Ref, Watch
// (core/state/provider_container.h), the provider kinds and notifiers
// (core/state/providers.h), AsyncValue, Ptr and the change test, and the
// application exception base (core/state/app_exception.h).

#include "core/state/app_exception.h"
#include "core/state/async_value.h"
#include "core/state/identity.h"
#include "core/state/provider_container.h"
#include "core/state/providers.h"
