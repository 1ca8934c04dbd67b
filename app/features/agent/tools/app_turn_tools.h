#pragma once

#include "core/state/providers.h"
#include "features/agent/session/turn_tools.h"
#include "features/agent/tools/whatsapp_contacts.h"

#include <memory>

namespace quillory {

// The tool objects of the application's threads and turns: the approvals
// of a thread, the thread's workspace host and each turn's runner with the
// snapshot store, the WhatsApp companion and the contacts found so far.
class AppTurnTools final : public TurnTools {
public:
    // The container outlives these tools (it holds them).
    explicit AppTurnTools(ProviderContainer& container);

    std::shared_ptr<TurnApprovals> approvals(const QString& threadId, std::shared_ptr<ChatTranscript> chat,
                                             std::shared_ptr<ChatClock> clock, ApprovalOutcome onOutcome) override;
    std::shared_ptr<TurnToolHost> host(const QString& threadId,
                                       std::function<QList<AgentAttachment>()> attachments) override;
    QString describe(const AppLocalizations& l10n, const AgentToolCall& call) const override;
    // The host and approvals must be the ones these tools made.
    std::shared_ptr<TurnToolRunner> runner(std::shared_ptr<TurnSurface> surface, std::shared_ptr<ChatClock> clock,
                                           std::shared_ptr<TurnToolHost> host, std::shared_ptr<RunningTurn> turn,
                                           std::shared_ptr<TurnApprovals> approvals) override;

private:
    ProviderContainer& container_;
    // Contacts that a search returned while the program runs.
    std::shared_ptr<WhatsappContacts> contacts_ = std::make_shared<WhatsappContacts>();
};

// For turnToolsProvider: the application's tools over the reference's container.
std::shared_ptr<TurnTools> makeAppTurnTools(Ref& ref);

} // namespace quillory
