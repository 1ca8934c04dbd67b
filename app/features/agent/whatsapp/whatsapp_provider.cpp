#include "features/agent/whatsapp/whatsapp_provider.h"

namespace quillory {

// Creates the bridge with default options; the dispose callback shares ownership, keeping it alive
// until then.
const Provider<std::shared_ptr<WhatsappBridge>> whatsappProvider([](Ref& ref) {
    auto bridge = std::make_shared<WhatsappBridge>();
    ref.onDispose([bridge] { bridge->dispose(); });
    return bridge;
});

} // namespace quillory
