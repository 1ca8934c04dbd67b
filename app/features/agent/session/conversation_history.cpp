/*
 * Turns a transcript into the role and text entries sent to the service. Messages are ordered by
 * time, filtered and reduced to text, then go through one helper that drops blanks and merges
 * neighbouring replies. The recent form trims that finished list.
 */
#include "features/agent/session/conversation_history.h"

#include "features/agent/chat/chat_message.h"

#include <algorithm>

namespace quillory {

namespace {

constexpr qsizetype kHistoryLimit = 200;

void addEntry(QList<AgentTurn>& out, const QString& role, const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    // Only assistant entries merge: two prompts in a row stay two entries, while replies "A" and
    // "B" become one, "A", a blank line, "B".
    if (!out.isEmpty() && role == QLatin1String("assistant") && out.last().role == role) {
        out.last().text += QStringLiteral("\n\n") + text;
        return;
    }
    out.append(AgentTurn{role, text});
}

} // namespace

QList<AgentTurn> conversationOf(std::span<const ChatMessage> messages)
{
    std::vector<const ChatMessage*> sorted;
    sorted.reserve(messages.size());
    for (const ChatMessage& m : messages)
        sorted.push_back(&m);
    // Stable, so messages with equal createdAt keep their transcript order.
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const ChatMessage* a, const ChatMessage* b) { return a->createdAt < b->createdAt; });

    QList<AgentTurn> out;
    for (const ChatMessage* m : sorted) {
        if (m->isError)
            continue;
        const Json& props = m->props;
        const bool card = props.is_object() && props.contains("resultKind") && !props["resultKind"].is_null();
        if (!card) {
            addEntry(out, m->author.id == QLatin1String("user") ? QStringLiteral("user") : QStringLiteral("assistant"),
                m->text);
            continue;
        }
        const Json* data = props.contains("resultData") ? &props["resultData"] : nullptr;
        // A card's own text is not used; without a string digest it leaves no entry.
        if (data && data->is_object() && data->contains("digest") && (*data)["digest"].is_string())
            addEntry(out, QStringLiteral("assistant"), json::toQString((*data)["digest"].get<std::string>()));
    }
    return out;
}

QList<AgentTurn> recentConversation(std::span<const ChatMessage> messages)
{
    QList<AgentTurn> all = conversationOf(messages);
    // The limit counts merged entries, not messages: of 250, mid(50) keeps the last 200.
    if (all.size() > kHistoryLimit)
        all = all.mid(all.size() - kHistoryLimit);
    return all;
}

} // namespace quillory
