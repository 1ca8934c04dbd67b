#include "features/agent/chat/chat_clock.h"
#include "features/agent/chat/chat_message.h"
#include "features/agent/chat/chat_transcript.h"
#include "features/agent/session/streamed_reply.h"
#include "features/agent/session/turn_progress.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

struct Fixture {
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
    EXPECT_EQ(first.id(), "a100");
    reply.close();
    EXPECT_FALSE(f.chat->messages()[0].isStreaming());
    EXPECT_EQ(closed, QStringList({"Ciao mondo"}));
    reply.add("Dopo");
    ASSERT_EQ(f.chat->messages().size(), 2u);
    EXPECT_EQ(f.chat->messages()[1].text, "Dopo");
    EXPECT_NE(f.chat->messages()[1].id(), "a100");
    EXPECT_LT(f.chat->messages()[0].createdAt, f.chat->messages()[1].createdAt);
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
    progress.observe(AgentStatusEvent{"Taciuto", "writing", "", true});
    const Json steps = dataOf(*f.chat, 0)["steps"];
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1]["detail"], "b");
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
    f.wall.advanceMillis(90'000'000);
    progress.add("writing", "Scrivo");
    EXPECT_EQ(dataOf(*f.chat, 0)["seconds"], 86400);
    EXPECT_EQ(dataOf(*f.chat, 0)["steps"][1]["at"], 86400);
}
