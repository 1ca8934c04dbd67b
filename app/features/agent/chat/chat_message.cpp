/*
 * Reads a message's properties tolerantly: a missing entry or one of another type gives an empty
 * text, null or false, not an exception.
 */
#include "features/agent/chat/chat_message.h"

namespace quillory {

const ChatAuthor& ChatAuthor::user()
{
    // Built on first use and kept until the program ends, so callers may hold the reference.
    static const ChatAuthor author{QStringLiteral("user"), QStringLiteral("Tu")};
    return author;
}

const ChatAuthor& ChatAuthor::agent()
{
    static const ChatAuthor author{QStringLiteral("agent"), QStringLiteral("Quillory")};
    return author;
}

namespace {

QString textAt(const Json& props, const char* key)
{
    if (!props.is_object())
        return {};
    const auto it = props.find(key);
    if (it == props.end() || !it->is_string())
        return {};
    return json::toQString(it->get_ref<const std::string&>());
}

} // namespace

QString ChatMessage::id() const { return textAt(props, "id"); }

QString ChatMessage::resultKind() const { return textAt(props, "resultKind"); }

const Json* ChatMessage::resultData() const
{
    if (!props.is_object())
        return nullptr;
    const auto it = props.find("resultData");
    // The pointer leads into props, so it must not be used after props changes or the message
    // moves or goes away.
    return it != props.end() && it->is_object() ? &*it : nullptr;
}

bool ChatMessage::isStreaming() const
{
    if (!props.is_object())
        return false;
    const auto it = props.find("isStreaming");
    return it != props.end() && it->is_boolean() && it->get<bool>();
}

} // namespace quillory
