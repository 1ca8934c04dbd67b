#pragma once

#include "features/agent/domain/agent_event.h"

#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace quillory {

// Reads one line of a run's reply body (UTF-8, without its line break).
//
// Gives none for a line that is blank after trimming white space, and for a
// line whose "type" is missing, not a string or not one of the seven event
// names (keep-alives and newer event kinds). Throws JsonError for a broken
// line: not JSON, JSON but not an object, a required member missing, or a
// named member of the wrong JSON type. `unknownErrorText` is the message of an
// "error" event that carries none.
std::optional<AgentEvent> parseAgentEventLine(std::string_view line, const QString& unknownErrorText);

// The same, with the default message read only when an "error" line needs it.
std::optional<AgentEvent> parseAgentEventLine(std::string_view line, const std::function<QString()>& unknownErrorText);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

} // namespace quillory
