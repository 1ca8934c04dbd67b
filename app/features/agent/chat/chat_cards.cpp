/*
 * Turns session events into ChatMessage values without touching a transcript. Text messages pass
 * through say() and cards through rich(), so the layout of the properties is settled in those two
 * places. Builders that take an id and a time let the caller build a message again under the same
 * id, to replace the one already shown; the others draw a new id and stamp from the shared clock.
 */
#include "features/agent/chat/chat_cards.h"

namespace quillory {

ChatMessage ChatCards::say(const ChatAuthor& author, const QString& text, const DateTime& time, const QString& id,
                           const Json& props)
{
    ChatMessage message;
    message.text = text;
    message.author = author;
    message.createdAt = time;
    message.isMarkdown = true;
    message.props = Json::object();
    message.props["id"] = json::toStd(id);
    // Copied after "id" is set, so an entry of props that is itself named "id" wins over the
    // argument. Anything but an object, null included, adds nothing.
    if (props.is_object()) {
        for (auto it = props.begin(); it != props.end(); ++it)
            message.props[it.key()] = it.value();
    }
    return message;
}

ChatMessage ChatCards::prompt(const QString& text)
{
    const QString id = clock_.id(u"u");
    return say(ChatAuthor::user(), text, clock_.stamp(), id);
}

ChatMessage ChatCards::note(const QString& text)
{
    const QString id = clock_.id(u"a");
    return say(ChatAuthor::agent(), text, clock_.stamp(), id);
}

ChatMessage ChatCards::reply(const QString& id, const DateTime& time, const QString& text, bool streaming)
{
    Json props = Json::object();
    props["isStreaming"] = streaming;
    return say(ChatAuthor::agent(), text, time, id, props);
}

ChatMessage ChatCards::failure(const QString& message)
{
    // Stamps and id numbers are separate sequences of the clock, so taking the stamp first here
    // and the id first in prompt() makes no difference to the values.
    const DateTime time = clock_.stamp();
    ChatMessage out = say(ChatAuthor::agent(), message, time, clock_.id(u"e"));
    out.isMarkdown = false;
    out.isError = true;
    out.errorText = message;
    return out;
}

ChatMessage ChatCards::approval(const QString& id, const DateTime& time, const Json& data)
{
    // The title is the one part of data that is checked; the rest goes into the card as it is.
    const QString title = json::requireString(data, "title");
    return rich(time, data, id, QStringLiteral("approval"), title);
}

ChatMessage ChatCards::component(const QString& type, const Json& props)
{
    const QString id = clock_.id(u"c");
    // ChatMessage::resultData() gives null for anything but an object, so other props become an
    // empty object to keep the card's data readable.
    return rich(clock_.stamp(), props.is_object() ? props : Json::object(), id, type, type);
}

ChatMessage ChatCards::progress(const QString& id, const DateTime& time, const Json& steps, bool running,
                                std::int64_t seconds, const QString& status)
{
    Json data = Json::object();
    data["steps"] = steps.is_array() ? steps : Json::array();
    data["running"] = running;
    data["seconds"] = seconds;
    data["status"] = json::toStd(status);
    // The start is the message's own time: a caller that builds a running card again must pass the
    // first time again, or the start moves.
    data["startedAt"] = json::toStd(time.toIso8601());
    // ConversationPresentation::visible() hides a progress card without this mark.
    data["operational"] = true;
    return rich(time, std::move(data), id, QStringLiteral("progress"), QStringLiteral("progress"));
}

ChatMessage ChatCards::toolCall(const QString& id, const DateTime& time, const AgentToolCall& call,
                                const QString& title, const QString& status, const QString& detail,
                                std::optional<std::int64_t> ms)
{
    Json data = Json::object();
    data["tool"] = json::toStd(call.name);
    data["title"] = json::toStd(title);
    data["status"] = json::toStd(status);
    data["detail"] = json::toStd(detail);
    data["args"] = call.arguments.is_object() ? call.arguments : Json::object();
    if (ms)
        data["ms"] = *ms;
    return rich(time, std::move(data), id, QStringLiteral("tool_call"), title);
}

ChatMessage ChatCards::rich(const DateTime& time, Json data, const QString& id, const QString& type,
                            const QString& text)
{
    ChatMessage message;
    message.text = text;
    message.author = ChatAuthor::agent();
    message.createdAt = time;
    message.isMarkdown = false;
    message.props = Json::object();
    // A message counts as a card by this text being non-empty, so an empty type would make it read
    // as a plain message.
    message.props["resultKind"] = json::toStd(type);
    message.props["resultData"] = std::move(data);
    message.props["id"] = json::toStd(id);
    return message;
}

} // namespace quillory
