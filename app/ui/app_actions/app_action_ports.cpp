#include "ui/app_actions/app_action_ports.h"

#include "features/agent/session/agent_controller.h"

namespace quillory {

namespace {

// Reads the controller when called, so it is built (and its archives
// restored) only once a chat is saved or deleted.
class ControllerSessions final : public ChatSessions {
public:
    explicit ControllerSessions(ProviderContainer& container) : container_(container) {}

    void flush() override { container_.notifier(agentProvider)->flush(); }
    void deleteChat(const QString& threadId) override { container_.notifier(agentProvider)->deleteChat(threadId); }

private:
    ProviderContainer& container_;
};

} // namespace

const Provider<std::shared_ptr<ChatSessions>> chatSessionsProvider([](Ref& ref) {
    return std::shared_ptr<ChatSessions>(std::make_shared<ControllerSessions>(ref.container()));
});

} // namespace quillory
