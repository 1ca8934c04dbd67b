/*
 * Checks the message list of a chat: its order, the lookup by id and the signals that tell
 * listeners what happened. Messages enter by add, prepend or replaceAll and are then altered by
 * id, so the tests compare the text order with find and indexOf after an edit to show that the
 * list and its index still agree. Spies count the signals, since a missing one leaves a view stale
 * and a surplus one would start a needless save. After dispose the transcript stays empty whatever
 * still arrives.
 */
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_transcript.h"

#include "chat_fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

// Author and time are fixed, so two messages made with the same id differ in their text alone.
ChatMessage textMessage(const QString& id, const QString& text)
{
    return ChatCards::say(ChatAuthor::agent(), text, at(0), id);
}

QStringList textsOf(const ChatTranscript& transcript)
{
    QStringList out;
    for (const ChatMessage& m : transcript.messages())
        out << m.text;
    return out;
}

class TranscriptTest : public ::testing::Test {
protected:
    // Must stay the first member: the spies below connect to it while they are being constructed,
    // and they are destroyed before it.
    ChatTranscript transcript;
    QSignalSpy changed{&transcript, &ChatTranscript::changed};
    QSignalSpy added{&transcript, &ChatTranscript::messageAdded};
    QSignalSpy replaced{&transcript, &ChatTranscript::messageReplaced};
    QSignalSpy reset{&transcript, &ChatTranscript::reset};
};

} // namespace

TEST_F(TranscriptTest, AddAndReplaceByIdKeepOrderAndReportTheIndex)
{
    transcript.add(textMessage("a1", "one"));
    transcript.add(textMessage("a2", "two"));
    transcript.add(textMessage("a3", "three"));
    ASSERT_EQ(added.count(), 3);
    // Argument 0 of the signal is the message's index, so the third add reports 2.
    EXPECT_EQ(added.at(2).at(0).toInt(), 2);

    EXPECT_TRUE(transcript.replace("a2", textMessage("a2", "two, longer")));
    EXPECT_EQ(textsOf(transcript), (QStringList{"one", "two, longer", "three"}));
    ASSERT_EQ(replaced.count(), 1);
    EXPECT_EQ(replaced.at(0).at(0).toInt(), 1);
    // Three adds and one replacement, one signal apiece.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(transcript.find("a3")->text, "three");
    EXPECT_EQ(transcript.indexOf("a1"), 0);
}

TEST_F(TranscriptTest, ReplacingAnUnknownIdChangesNothingAndReportsNothing)
{
    transcript.add(textMessage("a1", "one"));
    changed.clear();
    EXPECT_FALSE(transcript.replace("zz", textMessage("zz", "other")));
    // An empty id counts as unknown too, even though the replacement carries the same empty id.
    EXPECT_FALSE(transcript.replace("", textMessage("", "other")));
    EXPECT_EQ(textsOf(transcript), (QStringList{"one"}));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(transcript.find("zz"), nullptr);
}

TEST_F(TranscriptTest, AReplacementUnderANewIdIsFoundByTheNewIdOnly)
{
    transcript.add(textMessage("a1", "one"));
    transcript.add(textMessage("a2", "two"));
    ASSERT_TRUE(transcript.replace("a1", textMessage("x9", "renamed")));
    // The old id has to leave the index when the new one enters it, or a1 would still lead to the
    // renamed message.
    EXPECT_EQ(transcript.find("a1"), nullptr);
    EXPECT_EQ(transcript.indexOf("x9"), 0);
    EXPECT_EQ(transcript.indexOf("a2"), 1);
}

TEST_F(TranscriptTest, StopStreamingClearsTheFlagOfAMessageStillMarkedStreaming)
{
    transcript.add(ChatCards::reply("a1", at(0), "partial", true));
    QSignalSpy stopped(&transcript, &ChatTranscript::streamingStopped);
    EXPECT_TRUE(transcript.stopStreaming("a1"));
    EXPECT_FALSE(transcript.find("a1")->isStreaming());
    // The flag is set to false and not removed. Comparing the dumped text also pins the key order.
    EXPECT_EQ(dumped(transcript.find("a1")->props), R"({"id":"a1","isStreaming":false})");
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).toString(), "a1");
    EXPECT_FALSE(transcript.stopStreaming("a2"));
}

TEST_F(TranscriptTest, ClearAndReplaceAllResetTheListAndTheIndex)
{
    transcript.add(textMessage("a1", "one"));
    transcript.clear();
    EXPECT_TRUE(transcript.isEmpty());
    EXPECT_EQ(transcript.find("a1"), nullptr);
    EXPECT_EQ(reset.count(), 1);

    // Clearing what is already empty is no change: the chat save must not run.
    changed.clear();
    transcript.clear();
    EXPECT_EQ(changed.count(), 0);

    transcript.replaceAll({textMessage("b1", "first"), textMessage("b2", "second"), textMessage("b1", "again")});
    // One from the first clear and one from replaceAll; clearing the empty list added none.
    EXPECT_EQ(reset.count(), 2);
    // The whole list counts as a single change, not one per message.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(transcript.size(), 3);
    // A repeated id of an old archive finds its first message.
    EXPECT_EQ(transcript.find("b1")->text, "first");
    EXPECT_EQ(transcript.find("b2")->text, "second");
}

// The earlier part of a thread read from its end goes in front of what is
// there: a streamed reply growing and a card replaced still reach their own
// message, and a repeated id finds its first message as in a thread read whole.
TEST_F(TranscriptTest, EarlierMessagesGoInFrontAndLookupsFollowThem)
{
    QSignalSpy prepended(&transcript, &ChatTranscript::prepended);
    transcript.replaceAll({textMessage("m3", "latest"), textMessage("m4", "streaming")});
    changed.clear();
    transcript.prepend({textMessage("m1", "first"), textMessage("m3", "repeated"), textMessage("m2", "second")});
    EXPECT_EQ(textsOf(transcript), (QStringList{"first", "repeated", "second", "latest", "streaming"}));
    ASSERT_EQ(prepended.count(), 1);
    // The argument is the number of messages put in front. Taking the entry also empties the spy,
    // which the later check for a count of 0 depends on.
    EXPECT_EQ(prepended.takeFirst().value(0).toInt(), 3);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 1) << "only the first fill reset the list";
    // m4 stood at 1 and was pushed back by the three new messages: 1 + 3 = 4.
    EXPECT_EQ(transcript.indexOf("m4"), 4);
    // m3 now stands at 1 and at 3. Lookup has to switch to the earlier one although the later one
    // was indexed first.
    EXPECT_EQ(transcript.find("m3")->text, "repeated");

    ASSERT_TRUE(transcript.appendText("m4", u" more"));
    // Growing a text is reported as a replacement, and its index must already include the shift
    // made by prepend.
    EXPECT_EQ(replaced.takeLast().value(0).toInt(), 4);
    EXPECT_EQ(transcript.messages().back().text, "streaming more");

    // Nothing before, nothing reported.
    transcript.prepend({});
    EXPECT_EQ(prepended.count(), 0);
    // One from the prepend of three messages and one from appendText; the empty prepend added
    // none.
    EXPECT_EQ(changed.count(), 2);
    transcript.dispose();
    transcript.prepend({textMessage("m0", "late")});
    EXPECT_TRUE(transcript.isEmpty());
}

TEST_F(TranscriptTest, DisposeDropsTheMessagesWithoutLookingEmptiedAndIgnoresLaterChanges)
{
    transcript.add(textMessage("a1", "one"));
    changed.clear();
    QSignalSpy disposed(&transcript, &ChatTranscript::disposed);
    transcript.dispose();
    EXPECT_EQ(disposed.count(), 1);
    // The list is empty now, but a changed signal would present that to listeners as an edit of
    // the chat.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(transcript.isDisposed());

    // A late piece of a streamed reply after the session went away.
    transcript.add(textMessage("a2", "late"));
    EXPECT_FALSE(transcript.replace("a1", textMessage("a1", "late")));
    EXPECT_FALSE(transcript.stopStreaming("a1"));
    transcript.replaceAll({textMessage("a3", "late")});
    transcript.clear();
    EXPECT_TRUE(transcript.isEmpty());
    EXPECT_EQ(changed.count(), 0);
}

TEST(ChatTranscript, StreamingIntoTheLastOfManyMessagesTouchesOnlyThatMessage)
{
    ChatTranscript transcript;
    std::vector<ChatMessage> restored;
    for (int i = 0; i < 5000; ++i)
        restored.push_back(textMessage(QStringLiteral("a%1").arg(i), QStringLiteral("m%1").arg(i)));
    transcript.replaceAll(std::move(restored));
    transcript.add(ChatCards::reply("a9999", at(0), QString(), true));
    QString buffer;
    for (int piece = 0; piece < 200; ++piece) {
        buffer += QStringLiteral("x");
        // Each piece replaces the message with the full buffer so far, so 200 pieces end in a text
        // of 200 characters. The reply sits at index 5000, behind a0 to a4999.
        ASSERT_TRUE(transcript.replace("a9999", ChatCards::reply("a9999", at(0), buffer, true)));
    }
    EXPECT_EQ(transcript.messages().back().text.size(), 200);
    EXPECT_EQ(transcript.find("a4999")->text, "m4999");
    EXPECT_EQ(transcript.indexOf("a9999"), 5000);
}
