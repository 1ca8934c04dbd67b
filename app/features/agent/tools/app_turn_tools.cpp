/*
 * Builds the concrete tool objects behind the TurnTools interface from what the container
 * provides. A runner needs a host and approvals made beforehand; runner casts them back to the
 * types ToolRunner works with and adds the turn's objects and the shared services. The contacts
 * are the one state kept here between calls.
 */
#include "features/agent/tools/app_turn_tools.h"

#include "features/agent/tools/approvals.h"
#include "features/agent/tools/describe_tool_call.h"
#include "features/agent/tools/tool_runner.h"
#include "features/agent/tools/workspace_tool_host.h"
#include "features/agent/whatsapp/whatsapp_provider.h"
#include "features/document/export/snapshot_store.h"

#include <stdexcept>

namespace quillory {

namespace {

// The bridge is a by-value parameter of a coroutine, so the shared pointer stays in its frame
// until execute has finished.
Task<ToolResult> runOnBridge(std::shared_ptr<WhatsappBridge> bridge, AgentToolCall call)
{
    const WhatsappToolOutcome outcome = co_await bridge->execute(std::move(call));
    co_return ToolResult{outcome.ok, outcome.summary, std::nullopt, outcome.data};
}

} // namespace

AppTurnTools::AppTurnTools(ProviderContainer& container) : container_(container) {}

std::shared_ptr<TurnApprovals> AppTurnTools::approvals(const QString& threadId, std::shared_ptr<ChatTranscript> chat,
                                                       std::shared_ptr<ChatClock> clock, ApprovalOutcome onOutcome)
{
    // Approvals reports (status, title) while ApprovalOutcome expects (title, status). Both are
    // strings, so a mix-up would still compile.
    return std::make_shared<Approvals>(
        threadId, std::move(chat), std::move(clock),
        [onOutcome = std::move(onOutcome)](const QString& status, const QString& title) {
            if (onOutcome)
                onOutcome(title, status);
        },
        container_.scheduler());
}

std::shared_ptr<TurnToolHost> AppTurnTools::host(const QString& threadId,
                                                 std::function<QList<AgentAttachment>()> attachments)
{
    return std::make_shared<WorkspaceToolHost>(container_, threadId, std::move(attachments));
}

QString AppTurnTools::describe(const AppLocalizations& l10n, const AgentToolCall& call) const
{
    return describeToolCall(l10n, call.name, call.arguments);
}

std::shared_ptr<TurnToolRunner> AppTurnTools::runner(std::shared_ptr<TurnSurface> surface,
                                                     std::shared_ptr<ChatClock> clock,
                                                     std::shared_ptr<TurnToolHost> host,
                                                     std::shared_ptr<RunningTurn> turn,
                                                     std::shared_ptr<TurnApprovals> approvals)
{
    ToolRunner::Parts parts;
    // A cast gives null for an object of another kind; the check below then throws before surface,
    // clock or turn is moved.
    parts.host = std::dynamic_pointer_cast<ThreadToolHost>(host);
    parts.approvals = std::dynamic_pointer_cast<Approvals>(approvals);
    if (!parts.host || !parts.approvals)
        throw std::invalid_argument("the tool runner needs the host and approvals of AppTurnTools");
    parts.surface = std::move(surface);
    parts.clock = std::move(clock);
    parts.turn = std::move(turn);
    parts.snapshots = container_.read(snapshotStoreProvider);
    // Shared, not copied: contacts found in one turn are there for the runners of later turns.
    parts.contacts = contacts_;
    // Without a bridge parts.whatsapp is not set. With one, the lambda's copy keeps the bridge
    // alive as long as the lambda exists.
    if (std::shared_ptr<WhatsappBridge> bridge = container_.read(whatsappProvider))
        parts.whatsapp = [bridge](AgentToolCall call) { return runOnBridge(bridge, std::move(call)); };
    parts.scheduler = &container_.scheduler();
    return std::make_shared<ToolRunner>(std::move(parts));
}

std::shared_ptr<TurnTools> makeAppTurnTools(Ref& ref)
{
    return std::make_shared<AppTurnTools>(ref.container());
}

} // namespace quillory
