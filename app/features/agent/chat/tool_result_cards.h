#pragma once

#include "core/json/json.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/domain/agent_event.h"
#include "features/document/model/quill_document.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quillory {

// Stores a document version and gives its version key (the snapshot store's
// put).
using PutVersion = std::function<QString(const DocumentPtr&)>;

// What the result cards need of a tool's outcome.
struct ToolResultFacts {
    bool ok = false;
    // The 1-based page the tool focused.
    std::optional<int> focusPage;
    // The tool's payload: an object, or null.
    Json data;
    // Whether the tool's catalogue entry says it changes the document.
    bool mutates = false;
};

// The cards that show a successful tool call's result, from the thread's
// document after and before the call (either may be null). A failed call
// gives none.
std::vector<UiComponent> presentToolResult(const DocumentPtr& after, const DocumentPtr& before,
                                           const AgentToolCall& call, const ToolResultFacts& result,
                                           const PutVersion& put);

// The properties of a turn's "change_summary" card for one document: both
// versions stored (before first), the turn's time in seconds, its number of
// tool calls and one entry per changed page. after and before must not be
// null.
Json summarizeChanges(const DocumentPtr& after, const DocumentPtr& before, std::chrono::microseconds elapsed,
                      const PutVersion& put, int tools, const QString& turnId);

} // namespace quillory
