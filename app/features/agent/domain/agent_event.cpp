#include "features/agent/domain/agent_event.h"

namespace quillory {

const char* agentEventType(const AgentEvent& event)
{
    struct Name {
        const char* operator()(const AgentStatusEvent&) const { return "status"; }
        const char* operator()(const AgentTextDelta&) const { return "text"; }
        const char* operator()(const AgentToolCall&) const { return "tool_call"; }
        const char* operator()(const AgentUiEvent&) const { return "ui"; }
        const char* operator()(const AgentEvidenceEvent&) const { return "evidence"; }
        const char* operator()(const AgentDone&) const { return "done"; }
        const char* operator()(const AgentFailure&) const { return "error"; }
    };
    return std::visit(Name{}, event);
}

} // namespace quillory
