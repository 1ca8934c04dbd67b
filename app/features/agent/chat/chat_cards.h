#pragma once

#include "core/json/json.h"
#include "core/time/date_time.h"
#include "features/agent/chat/chat_clock.h"
#include "features/agent/chat/chat_message.h"
#include "features/agent/domain/agent_event.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillory {

// One card to add to a transcript: its type and its properties (an object).
struct UiComponent {
    QString component;
    Json props = Json::object();
};

// The builders of every transcript message the session writes. They only
// build: the caller adds the message to a transcript. Builders that take no
// id and time draw both from the clock.
class ChatCards {
public:
    explicit ChatCards(ChatClock& clock) : clock_(clock) {}

    ChatClock& clock() const { return clock_; }

    // A text message: markdown, properties {"id": id} and then props' entries.
    static ChatMessage say(const ChatAuthor& author, const QString& text, const DateTime& time, const QString& id,
                           const Json& props = Json::object());
    // The user's prompt, id "u…".
    ChatMessage prompt(const QString& text);
    // An agent note, id "a…".
    ChatMessage note(const QString& text);
    // The streamed reply as it stands: {"id", "isStreaming"}.
    static ChatMessage reply(const QString& id, const DateTime& time, const QString& text, bool streaming);
    // A failure, id "e…": not markdown, error flag set, error text the message.
    ChatMessage failure(const QString& message);
    // An approval card; the text is data's "title", which must be a text
    // (JsonError otherwise).
    static ChatMessage approval(const QString& id, const DateTime& time, const Json& data);
    // A card asked for by type, id "c…"; the text is the type.
    ChatMessage component(const QString& type, const Json& props);
    // The turn's progress card: "steps" (copied), "running", "seconds",
    // "status", "startedAt" (the card's time), "operational" (true).
    static ChatMessage progress(const QString& id, const DateTime& time, const Json& steps, bool running,
                                std::int64_t seconds, const QString& status);
    // A tool-call card: "tool", "title", "status", "detail", "args", and "ms"
    // only when given; the text is the title.
    static ChatMessage toolCall(const QString& id, const DateTime& time, const AgentToolCall& call,
                                const QString& title, const QString& status, const QString& detail,
                                std::optional<std::int64_t> ms = std::nullopt);
    // Every card: an agent message, not markdown, with the properties
    // {"resultKind": type, "resultData": data, "id": id}.
    static ChatMessage rich(const DateTime& time, Json data, const QString& id, const QString& type,
                            const QString& text);

private:
    ChatClock& clock_;
};

} // namespace quillory
