#pragma once

#include "core/async/async.h"
#include "features/agent/domain/agent_event.h"
#include "features/agent/session/turn_tools.h"
#include "features/agent/tools/action_receipts.h"
#include "features/agent/tools/document_tool_executor.h"
#include "features/agent/tools/thread_tool_host.h"
#include "features/agent/tools/tool_result.h"
#include "features/agent/tools/whatsapp_contacts.h"

#include <QString>

#include <functional>
#include <memory>

namespace quillory {

class Approvals;
class ChatClock;
class RunningTurn;
class SnapshotStore;
class TurnSurface;

// Carries out a WhatsApp tool call through the companion; never fails.
using WhatsappExecute = std::function<Task<ToolResult>(AgentToolCall)>;

// The tool calls of one turn: each call id once, with its tool card, the
// approval where the catalogue asks for one, the test that the document is
// still the one the turn started from, the run, the result cards, the
// preview's focus and the report to the service. Made with make_shared; a
// call keeps the runner alive until it ends.
class ToolRunner : public TurnToolRunner, public std::enable_shared_from_this<ToolRunner> {
public:
    struct Parts {
        std::shared_ptr<TurnSurface> surface;
        std::shared_ptr<ChatClock> clock;
        std::shared_ptr<ThreadToolHost> host;
        std::shared_ptr<RunningTurn> turn;
        std::shared_ptr<Approvals> approvals;
        std::shared_ptr<SnapshotStore> snapshots; // null: versions are not stored
        WhatsappExecute whatsapp;                 // empty: no companion
        // Contacts found in this program run; null: every send is refused.
        std::shared_ptr<WhatsappContacts> contacts;
        // The pause before each tool and the elapsed times.
        Scheduler* scheduler = nullptr;
    };

    // Takes the baseline from the host's document now.
    explicit ToolRunner(Parts parts);

    // Completes when the call is finished and, while the turn is live,
    // reported. Never fails.
    Task<> run(AgentToolCall call) override;

    // The compact JSON of the document the turn's changing tools may work
    // on ("null" without a document).
    const QString& baseline() const { return baseline_; }

    // The pause before each tool runs.
    static constexpr std::int64_t kPauseMs = 16;

private:
    static Task<> runCall(std::shared_ptr<ToolRunner> self, AgentToolCall call);
    static Task<ActionReceipts::Outcome> execute(std::shared_ptr<ToolRunner> self, AgentToolCall call);
    Task<ToolResult> dispatch(const AgentToolCall& call);

    Parts parts_;
    Scheduler& scheduler_;
    DocumentToolExecutor executor_;
    ActionReceipts receipts_;
    QString baseline_;
};

// The compact JSON text of a document, "null" for none.
QString documentFingerprint(const DocumentPtr& document);

} // namespace quillory
