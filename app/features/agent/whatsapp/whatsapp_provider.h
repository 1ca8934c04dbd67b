#pragma once

#include "core/state/state.h"
#include "features/agent/whatsapp/whatsapp_bridge.h"

#include <memory>

namespace quillory {

// The application's one WhatsApp bridge, with its companion beside the
// program; disposed (companion closed) when the provider is disposed.
extern const Provider<std::shared_ptr<WhatsappBridge>> whatsappProvider;

} // namespace quillory
