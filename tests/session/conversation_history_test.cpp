/*
 * Checks how a chat's messages become the role and text turns sent to the agent, by conversationOf
 * for the whole chat and recentConversation for its newest part. Each test builds a message list
 * with Talk, whose chained calls append in order, and compares the resulting turns.
 */
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_clock.h"
#include "features/agent/session/conversation_history.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

struct Talk {
    // Declared before cards, which is built from it: members are initialised in declaration order.
    ChatClock clock{1000};
    ChatCards cards{clock};
    std::vector<ChatMessage> messages;

    Talk& user(const QString& text)
    {
        messages.push_back(cards.prompt(text));
        return *this;
    }
    Talk& agent(const QString& text)
    {
        messages.push_back(cards.note(text));
        return *this;
    }
    Talk& failure(const QString& text)
    {
        messages.push_back(cards.failure(text));
        return *this;
    }
    Talk& card(const Json& props)
    {
        messages.push_back(cards.component(QStringLiteral("norms"), props));
        return *this;
    }
};

// Flattens each turn to "role:text", so a whole conversation compares as one list and a failure
// prints readably.
QStringList lines(const QList<AgentTurn>& turns)
{
    QStringList out;
    for (const AgentTurn& t : turns)
        out << t.role + ":" + t.text;
    return out;
}

} // namespace

TEST(ConversationHistory, MergesRepliesSkipsFailuresAndReadsCardDigests)
{
    struct Case {
        const char* name;
        std::function<void(Talk&)> build;
        QStringList expected;
    };
    const Case cases[] = {
        {"failure between replies",
            [](Talk& t) { t.user("Domanda").agent("Uno").agent("Due").failure("Errore").agent("Tre"); },
            {"user:Domanda", "assistant:Uno\n\nDue\n\nTre"}},
        {"two prompts in a row", [](Talk& t) { t.user("A").user("B"); }, {"user:A", "user:B"}},
        {"blank texts dropped, own spaces kept", [](Talk& t) { t.user("  ").agent(" x ").agent("\n"); },
            {"assistant: x "}},
        {"cards give only their digest",
            [](Talk& t) {
                // Only a digest that is a string gives text; the card without one and the card
                // whose digest is the number 3 add nothing.
                t.user("Q").card(Json{{"digest", "Sintesi"}}).card(Json{{"title", "niente"}}).card(Json{{"digest", 3}});
            },
            {"user:Q", "assistant:Sintesi"}},
    };
    for (const Case& c : cases) {
        Talk talk;
        c.build(talk);
        EXPECT_EQ(lines(conversationOf(talk.messages)), c.expected) << c.name;
    }
}

TEST(ConversationHistory, SortsByTimeAndSendsTheLast200Entries)
{
    Talk talk;
    for (int i = 0; i < 250; ++i)
        talk.user(QString::number(i));
    // Puts the newest message first, so the order expected below can only come from sorting by
    // time.
    std::reverse(talk.messages.begin(), talk.messages.end());
    const QList<AgentTurn> all = conversationOf(talk.messages);
    ASSERT_EQ(all.size(), 250);
    EXPECT_EQ(all.first().text, "0") << "oldest first, whatever the list order";
    // Of 250 prompts the first 50, "0" to "49", are cut, which leaves "50" to "249".
    const QList<AgentTurn> recent = recentConversation(talk.messages);
    ASSERT_EQ(recent.size(), 200);
    EXPECT_EQ(recent.first().text, "50");
    EXPECT_EQ(recent.last().text, "249");
}
