/*
 * Checks how a chat thread's messages and turns come through being written to one JSON file per
 * thread and read back, with a real LocalStore over a temporary folder. The tests go through the
 * fixture's ChatArchive, and the fixture can also plant raw bytes where a saved file would be and
 * collect the debug lines of the read. A manual wall clock stays in force for the fixture's
 * lifetime, so a time taken at reading can be compared exactly. Between them the tests pin the
 * file format, the closing of cards left in flight, what is tolerated or set aside on reading, and
 * fresh ids and times after a restore.
 */
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_transcript.h"

#include "chat_fixtures.h"

#include "core/platform/debug_output.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

// Microseconds since the epoch, and a whole number of seconds: an offset such as 123'456 therefore
// shows up unchanged as the fraction of the written time.
constexpr std::int64_t kNowMicros = 1'780'000'000'000'000;

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on an
        // invalid folder.
        ASSERT_TRUE(temp.isValid());
        root = temp.filePath(QStringLiteral("data"));
        store = std::make_shared<LocalStore>(root, LocalStore::Options{[] {}});
        // The archive shares this store, which is why a test can look at store->notices() to see
        // what a write by the archive reported.
        archive = std::make_unique<ChatArchive>(store);
    }

    QString chatPath(const QString& id) const { return QDir(root).filePath("chats/" + id + ".json"); }

    // Writes behind the store's back, so the bytes need not be anything the archive would produce.
    // The assertion ends only this function, not the calling test. The file is flushed and closed
    // when f goes out of scope, before a caller reads it.
    void putFile(const QString& id, const QByteArray& bytes) const
    {
        QDir().mkpath(QDir(root).filePath("chats"));
        QFile f(chatPath(id));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // A missing file gives the same empty bytes as an empty one, so callers must not use this to
    // tell whether a file exists.
    QByteArray fileBytes(const QString& id) const
    {
        QFile f(chatPath(id));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Lists the plain files of the folder sorted by name, whatever their suffix. Comparing the
    // result with a single name therefore also proves that no second file was left beside it.
    QStringList chatFolder() const { return QDir(QDir(root).filePath("chats")).entryList(QDir::Files, QDir::Name); }

    // Reads a hand-written archive and captures the debug lines.
    std::optional<ChatArchiveContent> readText(const QString& id, const QByteArray& text)
    {
        putFile(id, text);
        // Captured lines are appended to debug and never cleared here, so a test that reads
        // several times and counts the lines has to clear the list itself.
        ScopedDebugCapture capture([this](const QString& line) { debug << line; });
        return archive->read(id);
    }

    // Declared first so that it is destroyed last: the archive and the store are gone before the
    // folder is deleted.
    QTemporaryDir temp;
    QString root;
    std::shared_ptr<LocalStore> store;
    std::unique_ptr<ChatArchive> archive;
    QStringList debug;
    ManualClock wall{kNowMicros};
    // Has to follow wall, which it is built from; in reverse order of destruction it also goes
    // before the clock does. Both exist before SetUp runs, so the store is created under the
    // manual time.
    ScopedClock scope{wall};
};

// A thread in the middle of a turn: prompt, a reply still streaming, a
// running progress card, a running tool call, a pending approval, a finished
// progress card, an approved approval and a failure.
std::vector<ChatMessage> turnInFlight(ChatCards& cards)
{
    const AgentToolCall call{"call-1", "delete_page", Json{{"page", 2}}};
    std::vector<ChatMessage> m;
    // The text holds a blank line and a character outside ASCII, given as its four UTF-8 bytes, so
    // the round trip has to keep both.
    m.push_back(cards.prompt(QString::fromUtf8("Elimina la pagina 2\n\n\xF0\x9F\x93\x8E `a.pdf`")));
    // The odd 123 microseconds would be lost if times were saved in whole milliseconds. This time
    // is also later than those of the cards after it (1'000'123 against 2000), so a reader that
    // sorted by time would fail the comparison by index.
    m.push_back(ChatCards::reply("a1", DateTime::fromMicros(kNowMicros + 1'000'123), "Sto scrivendo", true));
    m.push_back(ChatCards::progress("progress2", DateTime::fromMicros(kNowMicros + 2000), Json::array(), true, 3, "running"));
    m.push_back(ChatCards::toolCall("t3", DateTime::fromMicros(kNowMicros + 3000), call, "Elimino la pagina", "running", ""));
    m.push_back(ChatCards::approval("ok4", DateTime::fromMicros(kNowMicros + 4000),
                                    Json{{"id", "ok4"}, {"threadId", "t1"}, {"tool", "delete_page"},
                                         {"title", "Elimino la pagina"}, {"description", ""}, {"status", "pending"}}));
    m.push_back(ChatCards::progress("progress5", DateTime::fromMicros(kNowMicros + 5000), Json::array(), false, 9, "done"));
    m.push_back(ChatCards::approval("ok6", DateTime::fromMicros(kNowMicros + 6000),
                                    Json{{"id", "ok6"}, {"title", "Elimino"}, {"status", "approved"}}));
    m.push_back(cards.failure("Il servizio non risponde"));
    return m;
}

// Builds a new record with the same values on each call, so the expected turn in the round trip is
// independent of the one handed to write.
TurnRecord aTurn()
{
    TurnRecord turn;
    turn.id = "turn42";
    turn.prompt = "Elimina la pagina 2";
    turn.startedAt = DateTime::fromMicros(kNowMicros);
    turn.endedAt = DateTime::fromMicros(kNowMicros + 9'000'000);
    turn.tools = 1;
    turn.changes = {{"d1", "d1@1", "d1@2"}};
    return turn;
}

} // namespace

TEST_F(ArchiveTest, RoundTripThroughTheThreadFileClosesEveryInFlightCard)
{
    // The counter starts at 1000 and the prompt is the first to draw from it, hence the id u1000
    // expected below.
    ChatClock clock(1000);
    ChatCards cards(clock);
    const std::vector<ChatMessage> written = turnInFlight(cards);
    archive->write("t1", written, {aTurn()});
    EXPECT_EQ(chatFolder(), QStringList{"t1.json"});
    // Pins only the head of the file: the version comes first, then the messages, each starting
    // with its text.
    EXPECT_TRUE(fileBytes("t1").startsWith(R"({"version":1,"messages":[{"text":)"));

    const std::optional<ChatArchiveContent> back = archive->read("t1");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->messages.size(), written.size());
    const auto props = [&](std::size_t i) { return dumped(back->messages[i].props); };
    EXPECT_EQ(props(0), R"({"id":"u1000"})");
    // The streaming mark is removed altogether, not written as false.
    EXPECT_EQ(props(1), R"({"id":"a1"})");
    EXPECT_EQ(dumped(back->messages[2].props["resultData"]["running"]), "false");
    // Each kind of card has its own closing status: rejected for progress, interrupted for a tool
    // call, expired for an approval. Cards 5 and 6 were already settled and keep theirs.
    EXPECT_EQ(back->messages[2].props["resultData"]["status"], "rejected");
    EXPECT_EQ(back->messages[3].props["resultData"]["status"], "interrupted");
    EXPECT_EQ(back->messages[4].props["resultData"]["status"], "expired");
    EXPECT_EQ(props(5), dumped(written[5].props));
    EXPECT_EQ(back->messages[6].props["resultData"]["status"], "approved");

    // The properties are left out of this loop because closing the cards changes those of messages
    // 1 to 4; every field compared here must come back equal.
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back->messages[i].text, written[i].text);
        EXPECT_EQ(back->messages[i].author.id, written[i].author.id);
        EXPECT_EQ(back->messages[i].author.name, written[i].author.name);
        EXPECT_EQ(back->messages[i].createdAt, written[i].createdAt);
        EXPECT_EQ(back->messages[i].isMarkdown, written[i].isMarkdown);
        EXPECT_EQ(back->messages[i].isError, written[i].isError);
        EXPECT_EQ(back->messages[i].errorText, written[i].errorText);
    }
    ASSERT_EQ(back->turns.size(), 1);
    EXPECT_EQ(dumped(back->turns[0].toJson()), dumped(aTurn().toJson()));
}

TEST_F(ArchiveTest, MessageObjectsHaveTheirMembersInOrderAndErrorOnlyOnFailures)
{
    ChatMessage failure = ChatCards::say(ChatAuthor::agent(), "Errore di rete", DateTime::fromMicros(kNowMicros + 123'456), "e1");
    failure.isMarkdown = false;
    // With errorText empty, the message text is what ends up in the "error" member, so "Errore di
    // rete" appears twice in the expected object.
    failure.isError = true; // no error text of its own
    // The expected time is computed, not spelled out, because local time depends on the zone of
    // the machine running the test.
    const QString local = DateTime::fromMicros(kNowMicros + 123'456).toIso8601();
    EXPECT_EQ(dumped(ChatArchive::messageToJson(failure)),
              R"({"text":"Errore di rete","user":"agent","createdAt":")" + local.toStdString()
                  + R"(","isMarkdown":false,"error":"Errore di rete","props":{"id":"e1"}})");
    EXPECT_FALSE(local.endsWith('Z'));
    EXPECT_TRUE(local.endsWith(".123456"));

    // A UTC time is written as local time, and whole milliseconds carry no
    // microsecond digits.
    const ChatMessage prompt = ChatCards::say(ChatAuthor::user(), "Ciao", DateTime::fromMicros(kNowMicros, true), "u1");
    // The expected time is built from the same instant without the UTC flag, so the match shows
    // that the conversion took place.
    EXPECT_EQ(dumped(ChatArchive::messageToJson(prompt)),
              R"({"text":"Ciao","user":"user","createdAt":")" + DateTime::fromMicros(kNowMicros).toIso8601().toStdString()
                  + R"(","isMarkdown":true,"props":{"id":"u1"}})");
}

TEST_F(ArchiveTest, RestorablePropsClosesOnlyCardsInFlightAndLeavesTheOriginalAlone)
{
    struct Case {
        const char* props;
        const char* restored;
    };
    // Only the exact in-flight value is closed. A "running" that is the text "true", a resultData
    // that is a text, and a chart whose status is "running" all pass through untouched, while null
    // properties become an empty object. Comparing dumped text also checks that the keys keep
    // their order.
    const Case cases[] = {
        {R"({"id":"a1","isStreaming":true})", R"({"id":"a1"})"},
        {R"({"resultKind":"progress","resultData":{"running":true,"status":"running","seconds":4},"id":"p1"})",
         R"({"resultKind":"progress","resultData":{"running":false,"status":"rejected","seconds":4},"id":"p1"})"},
        {R"({"resultKind":"progress","resultData":{"running":false,"status":"done"},"id":"p1"})",
         R"({"resultKind":"progress","resultData":{"running":false,"status":"done"},"id":"p1"})"},
        {R"({"resultKind":"progress","resultData":{"running":"true"},"id":"p1"})",
         R"({"resultKind":"progress","resultData":{"running":"true"},"id":"p1"})"},
        {R"({"resultKind":"tool_call","resultData":{"status":"running"},"id":"t1"})",
         R"({"resultKind":"tool_call","resultData":{"status":"interrupted"},"id":"t1"})"},
        {R"({"resultKind":"tool_call","resultData":{"status":"error"},"id":"t1"})",
         R"({"resultKind":"tool_call","resultData":{"status":"error"},"id":"t1"})"},
        {R"({"resultKind":"approval","resultData":{"status":"pending"},"id":"ok1"})",
         R"({"resultKind":"approval","resultData":{"status":"expired"},"id":"ok1"})"},
        {R"({"resultKind":"approval","resultData":{"status":"approved"},"id":"ok1"})",
         R"({"resultKind":"approval","resultData":{"status":"approved"},"id":"ok1"})"},
        {R"({"resultKind":"approval","resultData":"pending","id":"ok1"})",
         R"({"resultKind":"approval","resultData":"pending","id":"ok1"})"},
        {R"({"resultKind":"chart","resultData":{"status":"running"},"id":"c1"})",
         R"({"resultKind":"chart","resultData":{"status":"running"},"id":"c1"})"},
        {"null", "{}"},
    };
    for (const Case& c : cases) {
        const Json original = json::parse(c.props);
        // Taken before the call, so that any change made to original would show in the comparison.
        const Json copy = original;
        EXPECT_EQ(dumped(ChatArchive::restorableProps(original)), c.restored) << c.props;
        EXPECT_EQ(original, copy);
    }
}

TEST_F(ArchiveTest, HandWrittenMessagesAreReadLeniently)
{
    // The bare number and the bare text are not objects and are dropped without a debug line. Six
    // entries thus give four messages, and indexes 0 to 3 stand for the first, third, fourth and
    // sixth entry.
    const std::optional<ChatArchiveContent> back = readText(
        "t1", R"({"version":1,"messages":[
            {"text":"Ciao","user":"assistant","createdAt":"2026-03-01T09:00:00.000","props":{"id":"a1"}},
            7,
            {"user":"user"},
            {"text":"x","user":"user","createdAt":"non una data","isMarkdown":null,"props":null,"error":null},
            "testo",
            {"text":"Guasto","createdAt":"2026-03-01T09:00:01.000Z","isMarkdown":false,"error":"Servizio fermo"}
        ]})");
    ASSERT_TRUE(back);
    EXPECT_TRUE(debug.isEmpty());
    EXPECT_TRUE(back->turns.empty());
    ASSERT_EQ(back->messages.size(), 4u);
    const ChatMessage& assistant = back->messages[0];
    // The author "assistant" is read as the agent, and the display name follows from that, since
    // the file holds none.
    EXPECT_EQ(assistant.author.id, "agent");
    EXPECT_EQ(assistant.author.name, "Quillory");
    EXPECT_TRUE(assistant.isMarkdown);
    EXPECT_EQ(assistant.createdAt, DateTime::parseIso8601(u"2026-03-01T09:00:00.000").value());

    const ChatMessage& bare = back->messages[1];
    EXPECT_EQ(bare.author.name, "Tu");
    EXPECT_EQ(bare.text, "");
    EXPECT_EQ(bare.createdAt.microsSinceEpoch(), kNowMicros); // the time of reading
    EXPECT_EQ(dumped(bare.props), "{}");
    EXPECT_FALSE(bare.isError);

    // A date that cannot be parsed is treated like a missing one and becomes the time of reading.
    // Null members count as absent: markdown stays on and no error is set.
    EXPECT_EQ(back->messages[2].createdAt.microsSinceEpoch(), kNowMicros);
    EXPECT_TRUE(back->messages[2].isMarkdown);
    EXPECT_FALSE(back->messages[2].isError);

    const ChatMessage& failure = back->messages[3];
    EXPECT_TRUE(failure.isError);
    // When the file has an error of its own, that text is kept apart from the message text
    // "Guasto".
    EXPECT_EQ(failure.errorText, "Servizio fermo");
    EXPECT_FALSE(failure.isMarkdown);
    EXPECT_EQ(failure.createdAt, DateTime::parseIso8601(u"2026-03-01T09:00:01.000Z").value());
}

TEST_F(ArchiveTest, NullOrMissingListsReadAsEmpty)
{
    for (const char* text : {R"({"version":1})", R"({"version":1,"messages":null,"turns":null})"}) {
        const std::optional<ChatArchiveContent> back = readText("t1", text);
        ASSERT_TRUE(back) << text;
        EXPECT_TRUE(back->messages.empty());
        EXPECT_TRUE(back->turns.empty());
    }
    // Still under its own name, so neither form was taken for a damaged file and set aside.
    EXPECT_EQ(chatFolder(), QStringList{"t1.json"});
}

TEST_F(ArchiveTest, TurnsThatCannotBeReadAreSkippedAndTheRestKept)
{
    // The number 5 is no object and "ieri" is no date, so those two turns are dropped one by one.
    // The third is kept although it has no prompt and no end time.
    const std::optional<ChatArchiveContent> back = readText(
        "t1", R"({"version":1,"messages":[],"turns":[5,{"id":"turn1","startedAt":"ieri"},
            {"id":"turn2","startedAt":"2026-03-01T09:00:00.000","changes":{"d1":["d1@1","d1@2"]}}]})");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->turns.size(), 1);
    EXPECT_EQ(back->turns[0].id, "turn2");
    EXPECT_EQ(back->turns[0].changeFor("d1")->after, "d1@2");
}

TEST_F(ArchiveTest, ADamagedArchiveIsSetAsideWithADebugLineAndTheThreadStartsEmpty)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // A present member of the wrong type condemns the whole file, unlike a null or missing member,
    // which gets a default, or a list entry that is no object, which is skipped.
    const Case cases[] = {
        {"messages is an object", R"({"version":1,"messages":{"text":"Ciao"}})"},
        {"turns is a text", R"({"version":1,"messages":[],"turns":"none"})"},
        {"text is a number", R"({"version":1,"messages":[{"text":5}]})"},
        {"user is a boolean", R"({"version":1,"messages":[{"text":"a","user":true}]})"},
        {"createdAt is a number", R"({"version":1,"messages":[{"createdAt":1700000000}]})"},
        {"isMarkdown is a text", R"({"version":1,"messages":[{"isMarkdown":"yes"}]})"},
        {"props is a list", R"({"version":1,"messages":[{"props":[]}]})"},
        {"error is an object", R"({"version":1,"messages":[{"error":{}}]})"},
        {"a turn's id is a number", R"({"version":1,"turns":[{"id":3,"startedAt":"2026-03-01T09:00:00.000"}]})"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own thread id, t1 to t9, so the search for set-aside copies below
        // finds the copy of this case alone.
        const QString id = QStringLiteral("t%1").arg(++n);
        debug.clear();
        EXPECT_FALSE(readText(id, c.text));
        ASSERT_EQ(debug.size(), 1);
        // Only the start of the line is fixed; the reason that follows it is left open.
        EXPECT_TRUE(debug[0].startsWith("Quillory: chat " + id + " unreadable: ")) << debug[0].toStdString();
        EXPECT_FALSE(QFile::exists(chatPath(id)));
        const QStringList aside = QDir(QDir(root).filePath("chats")).entryList({id + ".json.corrupt-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(QDir(root).filePath("chats/" + aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray(c.text)); // nothing of it is lost
    }

    // The next save of such a thread writes a fresh archive.
    archive->write("t1", {ChatCards::say(ChatAuthor::user(), "Di nuovo", at(0), "u1")}, {});
    // The first case used t1 and its file was set aside, so what is read here can only come from
    // the write just made.
    ASSERT_TRUE(archive->read("t1"));
    EXPECT_EQ(archive->read("t1")->messages.size(), 1u);
}

TEST_F(ArchiveTest, AFileTheStoreCannotUseGivesNothing)
{
    // A thread that was never written gives no content at all, which differs from an archive with
    // empty lists.
    EXPECT_FALSE(archive->read("never-written"));
    EXPECT_FALSE(readText("t1", "{not json"));
    EXPECT_FALSE(QFile::exists(chatPath("t1")));
}

TEST_F(ArchiveTest, RestoredTranscriptKeepsIdsUniqueAfterTheClockWentBack)
{
    // First run: an hour ahead.
    wall.set(kNowMicros + 3'600'000'000);
    ChatClock firstClock;
    ChatCards firstCards(firstClock);
    std::vector<ChatMessage> first{firstCards.prompt("Uno"), firstCards.note("Due"), firstCards.failure("Tre")};
    TurnRecord turn = aTurn();
    // The turn draws its number last, from the same counter as the three messages, so it holds the
    // highest number in the file.
    turn.id = firstClock.id(u"turn");
    archive->write("t1", first, {turn});

    // Second run: the system clock is back by an hour.
    wall.set(kNowMicros);
    ChatClock clock;
    const std::optional<ChatArchiveContent> back = archive->read("t1");
    ASSERT_TRUE(back);
    ChatTranscript transcript;
    transcript.replaceAll(back->messages);
    // Raises the new clock past everything restored before it hands out anything. Without the
    // stamp, the next prompt would be dated about an hour before the messages already in the
    // thread.
    for (const ChatMessage& m : back->messages) {
        clock.raiseCounterAbove(m.id());
        clock.raiseStampTo(m.createdAt);
    }
    // Turn ids share the counter with messages. If the messages hold N to N+2 and the turn N+3,
    // raising above the messages alone would let the next prompt take N+3 as well.
    for (const TurnRecord& t : back->turns)
        clock.raiseCounterAbove(t.id);

    ChatCards cards(clock);
    const ChatMessage next = cards.prompt("Quattro");
    EXPECT_EQ(transcript.find(next.id()), nullptr);
    // Dropping the one letter of "u" and the four of "turn" leaves the bare numbers to compare;
    // the full ids would differ by prefix even if the numbers clashed.
    EXPECT_NE(next.id().mid(1), turn.id.mid(4));
    EXPECT_GT(next.createdAt, back->messages.back().createdAt);
    transcript.add(next);
    EXPECT_EQ(transcript.indexOf(next.id()), 3);
}

TEST_F(ArchiveTest, RemoveAndTheRetiredDemoChats)
{
    for (const char* id : {"chat-q3-polish", "chat-q3-draft", "chat-onepager", "t1"})
        archive->write(id, {}, {});
    // The ids passed in are the ones to keep: chat-q3-draft survives because it is listed, while
    // chat-q3-polish and chat-onepager go.
    archive->deleteDroppedDemo({"t1", "chat-q3-draft"});
    EXPECT_EQ(chatFolder(), (QStringList{"chat-q3-draft.json", "t1.json"}));
    QStringList saved = archive->savedThreadIds();
    // Sorted here so that the test does not depend on the order in which ids are returned.
    saved.sort();
    EXPECT_EQ(saved, (QStringList{"chat-q3-draft", "t1"}));

    archive->remove("t1");
    archive->remove("t1"); // gone already: nothing to report
    EXPECT_EQ(chatFolder(), QStringList{"chat-q3-draft.json"});
    EXPECT_EQ(store->notices().value(), nullptr);
}

TEST_F(ArchiveTest, AWriteThatFailsReportsSaveFailedAndThrowsNothing)
{
    // A folder where the file belongs: the rename over it fails.
    QDir().mkpath(chatPath("t1"));
    // The entry inside keeps the folder from being removed as an empty one to make way for the
    // file.
    QDir().mkpath(chatPath("t1") + "/inside");
    EXPECT_NO_THROW(archive->write("t1", {ChatCards::say(ChatAuthor::user(), "Ciao", at(0), "u1")}, {}));
    // The cast gives null both for no notice and for a notice of another kind, so this checks that
    // one was posted and which type it has.
    EXPECT_NE(std::dynamic_pointer_cast<const SaveFailedNotice>(store->notices().value()), nullptr);
}
