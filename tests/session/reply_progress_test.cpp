/*
 * Drives a StreamedReply and a TurnProgress against a ChatTranscript and checks which messages
 * they leave there. Both get the fixture's transcript and chat clock, while a manual wall clock
 * lets the tests set elapsed time exactly. The reply tests follow a message from its first piece
 * to close(); the progress tests follow a single card that stops changing once finish() has been
 * called.
 */
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_clock.h"
#include "features/agent/chat/chat_message.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/session/streamed_reply.h"
#include "features/agent/session/turn_progress.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillory;

namespace {

struct Fixture {
    // Members are destroyed in reverse order, so wall has to stay above the ScopedClock that
    // borrows it.
    ManualClock wall{1'750'000'000'000'000};
    ScopedClock scoped{wall};
    std::shared_ptr<ChatTranscript> chat = std::make_shared<ChatTranscript>();
    std::shared_ptr<ChatClock> clock = std::make_shared<ChatClock>(100);
};

const Json& dataOf(const ChatTranscript& chat, std::size_t i) { return *chat.messages().at(i).resultData(); }

} // namespace

TEST(StreamedReply, GrowsOneMessageUntilClosedThenStartsANewOne)
{
    Fixture f;
    QStringList closed;
    StreamedReply reply(f.chat, f.clock, [&](const QString& text) { closed << text; });
    reply.close(); // nothing open: nothing happens
    reply.add("Ciao ");
    reply.add("mondo");
    ASSERT_EQ(f.chat->messages().size(), 1u);
    const ChatMessage& first = f.chat->messages()[0];
    EXPECT_EQ(first.text, "Ciao mondo");
    EXPECT_TRUE(first.isStreaming());
    // The id is the letter a followed by the 100 the fixture's ChatClock starts from.
    EXPECT_EQ(first.id(), "a100");
    reply.close();
    EXPECT_FALSE(f.chat->messages()[0].isStreaming());
    EXPECT_EQ(closed, QStringList({"Ciao mondo"}));
    reply.add("Dopo");
    ASSERT_EQ(f.chat->messages().size(), 2u);
    EXPECT_EQ(f.chat->messages()[1].text, "Dopo");
    EXPECT_NE(f.chat->messages()[1].id(), "a100");
    // Nothing moves the wall clock in this test, so the strict order cannot come from elapsed
    // time.
    EXPECT_LT(f.chat->messages()[0].createdAt, f.chat->messages()[1].createdAt);
}

TEST(StreamedReply, PiecesGrowTheMessageInPlaceAndReportEachOneAsAReplacement)
{
    Fixture f;
    f.chat->add(ChatCards::say(ChatAuthor::user(), QStringLiteral("Domanda"), DateTime::now(), QStringLiteral("u1")));
    StreamedReply reply(f.chat, f.clock, nullptr);
    reply.add(QStringLiteral("Uno"));
    // The spies start after the first piece, so they count just the three later ones; the reported
    // index is 1 because the user's question sits at 0.
    QSignalSpy replaced(f.chat.get(), &ChatTranscript::messageReplaced);
    QSignalSpy changed(f.chat.get(), &ChatTranscript::changed);
    const QString before = f.chat->messages()[1].text; // a reader's copy stays as it was
    for (int i = 0; i < 3; ++i)
        reply.add(QStringLiteral(" due"));
    EXPECT_EQ(before, QStringLiteral("Uno"));
    EXPECT_EQ(f.chat->messages()[1].text, QStringLiteral("Uno due due due"));
    EXPECT_TRUE(f.chat->messages()[1].isStreaming());
    ASSERT_EQ(replaced.count(), 3);
    EXPECT_EQ(replaced.at(0).at(0).toInt(), 1);
    EXPECT_EQ(changed.count(), 3);

    // A conversation cleared under a streaming reply stays cleared.
    f.chat->clear();
    reply.add(QStringLiteral(" tre"));
    EXPECT_TRUE(f.chat->isEmpty());
    // The reply's message had this id before the clear; appending to an id the transcript no
    // longer holds returns false and adds nothing.
    EXPECT_FALSE(f.chat->appendText(QStringLiteral("a100"), u"x"));
    reply.close();
    EXPECT_TRUE(f.chat->isEmpty());
}

TEST(TurnProgress, StepsRefreshInPlaceAndFinishOnce)
{
    Fixture f;
    TurnProgress progress(f.chat, f.clock);
    ASSERT_EQ(f.chat->messages().size(), 1u) << "shown from the first moment";
    EXPECT_EQ(dataOf(*f.chat, 0)["steps"][0]["label"], "Avvio della richiesta");
    f.wall.advanceMillis(5000);
    progress.add("reading", "Leggo", "a");
    f.wall.advanceMillis(3000);
    progress.add("reading", "Leggo", "b");
    progress.add("reading", "   ");
    // A blank label adds no step, and neither does this event, whose last flag is true.
    progress.observe(AgentStatusEvent{"Taciuto", "writing", "", true});
    const Json steps = dataOf(*f.chat, 0)["steps"];
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1]["detail"], "b");
    // 5000 ms had passed when "reading" first came and 8000 ms at its repeat, so the step stays at
    // 5 while the card's seconds move on to 8.
    EXPECT_EQ(steps[1]["at"], 5) << "a repeated step keeps its first time";
    EXPECT_EQ(dataOf(*f.chat, 0)["seconds"], 8);
    EXPECT_EQ(dataOf(*f.chat, 0)["running"], true);

    progress.finish("done");
    progress.finish("error");
    progress.add("late", "Troppo tardi");
    ASSERT_EQ(f.chat->messages().size(), 1u);
    EXPECT_EQ(dataOf(*f.chat, 0)["status"], "done");
    EXPECT_EQ(dataOf(*f.chat, 0)["running"], false);
    EXPECT_EQ(dataOf(*f.chat, 0)["steps"].size(), 2u);
}

TEST(TurnProgress, ElapsedTimeIsCappedAtOneDay)
{
    Fixture f;
    TurnProgress progress(f.chat, f.clock);
    // 90,000,000 ms is 90,000 s, above the 86,400 s of a day, so both the card's total and the new
    // step's time are cut.
    f.wall.advanceMillis(90'000'000);
    progress.add("writing", "Scrivo");
    EXPECT_EQ(dataOf(*f.chat, 0)["seconds"], 86400);
    EXPECT_EQ(dataOf(*f.chat, 0)["steps"][1]["at"], 86400);
}
