#pragma once

#include "core/json/json.h"

#include <QString>

#include <variant>

namespace quillory {

// The events of one agent run, in the order the service sent them. Maps are
// JSON objects (never null: a missing map reads as an empty object).

// Progress of the run: the activity line and the progress steps.
struct AgentStatusEvent {
    QString label;
    QString kind;
    QString detail;
    bool quiet = false;
};

// The next piece of the agent's reply.
struct AgentTextDelta {
    QString text;
};

// A tool the application must run locally; `arguments` is an object.
struct AgentToolCall {
    QString id;
    QString name;
    Json arguments = Json::object();
};

// A card to add to the transcript; `props` is an object.
struct AgentUiEvent {
    QString component;
    Json props = Json::object();
};

// An evidence audit; `audit` is an object.
struct AgentEvidenceEvent {
    Json audit = Json::object();
};

// The service finished the run. The body may still carry events after it.
struct AgentDone {
};

// A user-facing text that ends the run: the service's "error" event or a
// failure the client detected itself.
struct AgentFailure {
    QString message;
};

using AgentEvent = std::variant<AgentStatusEvent, AgentTextDelta, AgentToolCall, AgentUiEvent,
    AgentEvidenceEvent, AgentDone, AgentFailure>;

// Done and failure are terminal: a body that ends after one ends normally.
inline bool isTerminal(const AgentEvent& event)
{
    return std::holds_alternative<AgentDone>(event) || std::holds_alternative<AgentFailure>(event);
}

// The event's wire type name ("status", "text", "tool_call", "ui",
// "evidence", "done", "error"), for logs and test output.
const char* agentEventType(const AgentEvent& event);

} // namespace quillory
