#pragma once

#include "core/async/async.h"
#include "core/json/json.h"
#include "features/agent/domain/agent_event.h"
#include "features/agent/session/running_turn.h"
#include "features/agent/session/session_state.h"
#include "features/document/model/quill_document.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillory {

class AgentClient;
class AppLocalizations;
class ChatTranscript;

// The narrow view of the agent controller through which the tool runner acts
// during one turn of one thread. Made by the controller for each turn; test
// doubles implement it directly.
class TurnSurface {
public:
    virtual ~TurnSurface() = default;

    virtual const QString& threadId() const = 0;
    virtual const std::shared_ptr<RunningTurn>& turn() const = 0;
    // The client on which the turn's run was started.
    virtual const std::shared_ptr<AgentClient>& client() const = 0;

    // Replaces the thread's phase and activity; the activity detail becomes "".
    virtual void phase(AgentPhase phase, std::optional<QString> activity) = 0;
    virtual const AppLocalizations& l10n() const = 0;

    // Sends a tool result (its JSON form) to the service for the surface's
    // thread. Never throws: a failure is only logged.
    virtual Task<> reportJson(AgentToolCall call, Json result) = 0;
    // The same for any result with toJson() (the runner's ToolResult).
    template<typename Result>
    Task<> report(const AgentToolCall& call, const Result& result)
    {
        return reportJson(call, result.toJson());
    }

    // True while the thread's session still runs this surface's turn; false
    // once the turn was cancelled or has ended.
    virtual bool live() const = 0;
    // Shows a page (from 1) of a document in the thread's preview tab.
    virtual void reveal(const QString& documentId, int page) = 0;
    // A session log entry of the thread; data: null for none, a string kept
    // as it is, anything else written as indented JSON.
    virtual void log(const QString& kind, const QString& message, const Json& data = nullptr) = 0;
    // The thread's transcript.
    virtual std::shared_ptr<ChatTranscript> chat() const = 0;
    // Adds a card to the thread's transcript as the controller does for the
    // service's cards (unknown types are logged and skipped; page cards
    // without a snapshot get one of `fallback` or of their documentId).
    virtual void addComponent(const QString& type, const Json& props, const DocumentPtr& fallback = nullptr) = 0;
};

} // namespace quillory
