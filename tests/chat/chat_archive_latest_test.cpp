// A thread's archive read from its end (its latest messages first, the
// earlier ones after) must come to exactly what the whole read gives, for
// every file the whole read meets: the same messages and turns, the same
// file set aside, the same notices.
#include "features/agent/chat/chat_archive.h"
#include "features/agent/chat/chat_archive_layout.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_clock.h"

#include "core/platform/debug_output.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillory;

namespace {

// What a read came to, in words a failure message can show.
struct ReadOutcome {
    bool found = false;
    std::string messages; // the message objects as written back
    std::string turns;
    QStringList folder;   // the chats folder afterwards, set-aside stamps cut
    // Whether the store noted data of a newer version while reading. It is compared too, so a read
    // in parts may not overlook a version the whole read would notice.
    bool newerData = false;
    // Not compared: where the whole read's store sets a file that is not
    // JSON aside without a word, a read in parts also says why.
    int unreadableLines = 0;

    bool operator==(const ReadOutcome& o) const
    {
        return found == o.found && messages == o.messages && turns == o.turns && folder == o.folder
               && newerData == o.newerData;
    }
};

// Lets the test framework print both outcomes when a comparison fails. It includes the count of
// unreadable lines, which takes no part in the comparison but helps to explain a difference.
std::ostream& operator<<(std::ostream& out, const ReadOutcome& r)
{
    return out << (r.found ? "found " : "none ") << r.messages << " turns " << r.turns << " folder "
               << r.folder.join(',').toStdString() << " unreadable lines " << r.unreadableLines
               << (r.newerData ? " newer" : "");
}

class LatestFirstTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }

    QString rootOf(const QString& name) const { return temp.filePath(name); }

    void putFile(const QString& root, const QByteArray& bytes) const
    {
        // The file must be chats/t1.json under the root, since both readers ask the archive for
        // the thread "t1".
        QDir().mkpath(root + "/chats");
        QFile f(root + "/chats/t1.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // The file read whole, as the archive always read it.
    ReadOutcome readWhole(const QByteArray& bytes)
    {
        // Every read gets a folder of its own. A damaged file is moved aside by the read, so a
        // second read in the same folder would meet a different state.
        const QString root = rootOf(QStringLiteral("whole%1").arg(++rounds));
        putFile(root, bytes);
        auto store = std::make_shared<LocalStore>(root, LocalStore::Options{[] {}});
        int lines = 0;
        // Has to exist before the read and stay in scope during it, because it counts the debug
        // lines written in that time.
        ScopedDebugCapture capture([&](const QString& line) { lines += line.contains("unreadable") ? 1 : 0; });
        const std::optional<ChatArchiveContent> content = ChatArchive(store).read("t1");
        return outcome(root, *store, content, lines);
    }

    // The same file read from its end and then the rest, as the session
    // controller puts the two together.
    ReadOutcome readInParts(const QByteArray& bytes, int latestCount, std::size_t* latestSize = nullptr)
    {
        const QString root = rootOf(QStringLiteral("parts%1").arg(++rounds));
        putFile(root, bytes);
        auto store = std::make_shared<LocalStore>(root, LocalStore::Options{[] {}});
        ChatArchive archive(store);
        int lines = 0;
        ScopedDebugCapture capture([&](const QString& line) { lines += line.contains("unreadable") ? 1 : 0; });
        // No value means that the archive found nothing it could use; content then stays empty and
        // the outcome reads as not found, as it does for the whole read.
        std::optional<ChatArchiveLatest> latest = archive.readLatest("t1", latestCount);
        std::optional<ChatArchiveContent> content;
        if (latest) {
            // Taken before the earlier messages are joined on, so it gives the size of the latest
            // part alone.
            if (latestSize)
                *latestSize = latest->content.messages.size();
            content = std::move(latest->content);
            if (latest->earlier) {
                try {
                    // The earlier messages go in front of the latest, which restores the order of
                    // the file. They are parsed only here, so damage in them shows up now, after
                    // the latest part has already been accepted.
                    std::vector<ChatMessage> earlier = ChatArchive::earlierMessages(*latest->earlier);
                    earlier.insert(earlier.end(), content->messages.begin(), content->messages.end());
                    content->messages = std::move(earlier);
                } catch (const std::exception& e) {
                    // Damage found late must end as it does in a whole read: the file is set aside
                    // and the content dropped, including the latest messages that were read
                    // without trouble.
                    archive.setAsideUnreadable("t1", QString::fromUtf8(e.what()));
                    content.reset();
                }
            }
        }
        return outcome(root, *store, content, lines);
    }

    static ReadOutcome outcome(const QString& root, const LocalStore& store,
                               const std::optional<ChatArchiveContent>& content, int lines)
    {
        ReadOutcome r;
        r.found = content.has_value();
        if (content) {
            // Messages and turns are compared as the JSON the archive would write for them, so a
            // difference in any stored member shows, as does one in their order.
            r.messages = ChatArchive::toJson(content->messages, {})["messages"].dump();
            r.turns = ChatArchive::toJson({}, content->turns)["turns"].dump();
        }
        for (const QString& name : QDir(root + "/chats").entryList(QDir::Files, QDir::Name))
            r.folder << name.section(QStringLiteral(".corrupt-"), 0, 0) + (name.contains(".corrupt-") ? "(aside)" : "");
        r.unreadableLines = lines;
        r.newerData = store.newerData();
        return r;
    }

    QTemporaryDir temp;
    int rounds = 0;
};

TurnRecord turnOf(const QString& id)
{
    TurnRecord turn;
    turn.id = id;
    turn.prompt = QStringLiteral("Rivedi la clausola");
    // A fixed time, in microseconds, so the bytes written are the same on each run; the turn ends
    // 1.5 seconds after it.
    turn.startedAt = DateTime::fromMicros(1'780'000'000'000'000);
    turn.endedAt = turn.startedAt.addMillis(1500);
    return turn;
}

// A thread as the program writes it: prompts, replies whose text holds the
// characters the scan must step over, a failure, and cards in flight.
QByteArray writtenThread(int count)
{
    const DateTime at = DateTime::fromMicros(1'780'000'000'000'000);
    std::vector<ChatMessage> messages;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("m%1").arg(i);
        // The kinds repeat every five messages. A thread of 23 ends in a question, a reply and an
        // error, with cards and streaming replies in the earlier part; a thread of 7 holds each
        // kind at least once.
        switch (i % 5) {
        case 0:
            messages.push_back(ChatCards::say(ChatAuthor::user(), QStringLiteral("Domanda %1: \"virgolette\", [parentesi] e {graffe}").arg(i), at.addMillis(i), id));
            break;
        case 1:
            // Once written as JSON, this text has runs of escaped backslashes and quotes. A scan
            // that took one of those quotes for the end of the string would count the brackets
            // after it as structure.
            messages.push_back(ChatCards::say(ChatAuthor::agent(), QStringLiteral("Risposta con barra \\ finale\\\nè così: `a\\\"b` ] } ,"), at.addMillis(i), id));
            break;
        case 2: {
            ChatMessage m = ChatCards::say(ChatAuthor::agent(), QStringLiteral("Non riesco a salvare"), at.addMillis(i), id);
            m.isError = true;
            messages.push_back(m);
            break;
        }
        case 3: {
            ChatMessage m = ChatCards::say(ChatAuthor::agent(), QStringLiteral("scheda"), at.addMillis(i), id);
            m.props["resultKind"] = "tool_call";
            // A nested object with an id of its own and a "]" inside a string: both must be passed
            // over when the end of the message is looked for.
            m.props["resultData"] = Json{{"status", "running"}, {"id", "call_99999999"}, {"args", Json::array({1, "x]", Json::object()})}};
            messages.push_back(m);
            break;
        }
        default: {
            // Characters of two, three and four bytes in UTF-8, so that the test that cuts the
            // file at every byte also cuts inside a character.
            ChatMessage m = ChatCards::say(ChatAuthor::agent(), QStringLiteral("In corso… \u20ac \U0001F600"), at.addMillis(i), id);
            m.props["isStreaming"] = true;
            messages.push_back(m);
        }
        }
    }
    return LocalStore::encode(ChatArchive::toJson(messages, {turnOf("turn-a"), turnOf("turn-b")}));
}

const char* kMessage = R"({"text":"ciao","user":"user","createdAt":"2026-05-01T10:00:00.000","isMarkdown":false,"props":{"id":"u1"}})";

// Numbers the ids u0, u1 and so on; "u1" occurs in the sample only as the id, so replace() changes
// nothing else. Commas go only between these messages, so a "before" that already holds an item
// has to end in its own comma.
QByteArray withMessages(const QByteArray& before, int count, const QByteArray& after)
{
    QByteArray out = before;
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + QByteArray(kMessage).replace("u1", "u" + QByteArray::number(i));
    return out + after;
}

} // namespace

TEST_F(LatestFirstTest, AnArchiveReadFromItsEndComesToWhatTheWholeReadGives)
{
    const QByteArray written = writtenThread(23);
    // As a QByteArray, so that + joins it to string literals, which two plain char pointers could
    // not do.
    const QByteArray m = kMessage;
    struct Case {
        const char* name;
        QByteArray text;
    };
    // No expected results are written down, because the whole read is the reference, for damaged
    // files too. Damaged cases mostly hold five plain messages or more, so that even with a latest
    // part of three some are left for the earlier part, where the damage often sits.
    const QList<Case> cases{
        {"written by the program", written},
        {"written by the program, fewer messages than the latest part", writtenThread(2)},
        {"no messages", R"({"version":1,"messages":[],"turns":[]})"},
        {"an earlier version without a version member",
         withMessages(R"({"messages":[)", 6, R"(]})")},
        {"turns first, spaces and lines everywhere",
         "\n {\r\n \"turns\" : [ ] ,\t\"messages\" :\n [ " + m + " ,\n" + m + " , " + m + " , " + m + " ] \n}\n "},
        {"numbers and strings among the messages",
         R"({"messages":[1,)" + m + R"(,"x",null,)" + m + R"(,[],)" + m + R"(,)" + m + R"(,true]})"},
        {"escapes in names and texts",
         R"({"messages":[{"te\u0078t":"a\"]}\\","user":"user","createdAt":"2026-05-01T10:00:00.000","props":{"i\u0064":"x\\\"y"}},)" + m + "," + m + "," + m
             + R"(],"turns":[]})"},
        {"messages null", R"({"version":1,"messages":null,"turns":[]})"},
        {"no messages member", R"({"version":1,"turns":[]})"},
        {"messages an object", R"({"version":1,"messages":{"0":{}},"turns":[]})"},
        {"messages twice: the whole read keeps the second",
         withMessages(R"({"messages":[)", 5, R"(],"messages":[)" + m + "]}")},
        {"a second messages written with an escape",
         withMessages(R"({"messages":[)", 5, R"(],"messag\u0065s":[)" + m + "]}")},
        {"a newer version", withMessages(R"({"version":2,"messages":[)", 5, "]}")},
        {"version zero", withMessages(R"({"version":0,"messages":[)", 5, "]}")},
        {"a byte-order mark", "\xEF\xBB\xBF" + withMessages(R"({"messages":[)", 5, "]}")},
        {"a raw NUL in an earlier text", withMessages(R"({"messages":[{"text":"a)" + QByteArray(1, '\0') + R"(b"},)", 5, "]}")},
        {"a member of the wrong type in an earlier message",
         withMessages(R"({"messages":[{"text":5},)", 5, "]}")},
        {"a member of the wrong type in the latest message",
         withMessages(R"({"messages":[)", 5, R"(,{"text":5}]})")},
        {"an earlier message that is not JSON", withMessages(R"({"messages":[{"text":"a"],)", 5, "]}")},
        {"an earlier message with a bare word", withMessages(R"({"messages":[{"text":tru},)", 5, "]}")},
        {"an invalid UTF-8 byte in an earlier text", withMessages(R"({"messages":[{"text":"a)" + QByteArray("\xC3\x28") + R"("},)", 5, "]}")},
        {"a missing comma between messages", withMessages(R"({"messages":[)" + m + " ", 5, "]}")},
        {"two commas", withMessages(R"({"messages":[)" + m + ",,", 5, "]}")},
        {"a comma before the end", withMessages(R"({"messages":[)", 5, ",]}")},
        {"damaged turns", withMessages(R"({"messages":[)", 5, R"(],"turns":{]})")},
        {"text after the object", withMessages(R"({"messages":[)", 5, "]} x")},
        {"a second object after it", withMessages(R"({"messages":[)", 5, "]}{}")},
        {"not an object", withMessages("[", 5, "]")},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome whole = readWhole(c.text);
        // Two sizes move the boundary between the parts. With five messages, 3 leaves two for the
        // earlier part and 1 leaves four, so the same damage can fall at different distances from
        // the boundary.
        for (const int latest : {3, 1}) {
            const ReadOutcome parts = readInParts(c.text, latest);
            EXPECT_EQ(parts, whole) << "the latest part " << latest << " messages";
            // Not an equality: the read in parts may say more than the whole read about a damaged
            // file, but never less.
            EXPECT_GE(parts.unreadableLines, whole.unreadableLines) << "the debug line of a damaged archive";
        }
    }
    // The program's own files are read from their end, not whole.
    std::size_t latest = 0;
    // Equal outcomes would also come from quietly reading the whole file, which would give all 23
    // messages here. The size of 3 shows that the end was really read by itself.
    readInParts(written, 3, &latest);
    EXPECT_EQ(latest, 3u);
}

// Cut short anywhere (a disk that filled up under an older release, a copy
// broken off), the file reads in parts exactly as it reads whole.
TEST_F(LatestFirstTest, AnArchiveCutShortAnywhereReadsInPartsAsItReadsWhole)
{
    const QByteArray written = writtenThread(7);
    // Runs from the empty file to the complete one, both included, so every possible cut is tried
    // along with the undamaged text.
    for (qsizetype end = 0; end <= written.size(); ++end) {
        const QByteArray cut = written.left(end);
        const ReadOutcome whole = readWhole(cut);
        // With two messages in the latest part, the complete thread of 7 leaves five for the
        // earlier one.
        const ReadOutcome parts = readInParts(cut, 2);
        // ASSERT stops at the first cut that differs; the cuts after it would most likely fail for
        // the same reason and bury the useful message.
        ASSERT_EQ(parts, whole) << "cut at byte " << end << " of " << written.size();
    }
}

// The latest part is what a screen shows at the bottom: a number of
// messages, fewer when they are long, never none.
TEST_F(LatestFirstTest, TheLatestPartStopsAtItsCountOrAtALongText)
{
    const DateTime at = DateTime::fromMicros(1'780'000'000'000'000);
    // Plain letters need no escapes, so the length asked for is also the length of the text in the
    // file.
    auto thread = [&](int count, int textLength) {
        std::vector<ChatMessage> messages;
        for (int i = 0; i < count; ++i)
            messages.push_back(ChatCards::say(ChatAuthor::agent(), QString(textLength, u'a'), at, QStringLiteral("a%1").arg(i)));
        return LocalStore::encode(ChatArchive::toJson(messages, {}));
    };
    struct Case {
        const char* name;
        QByteArray text;
        int count;
        std::size_t latest;
    };
    // Where the texts are short, the count or the size of the thread decides. In the last two
    // cases the count of 100 is out of reach, so length alone sets the result: two replies of 200
    // KB, and a single one of a megabyte, which is taken although it is long because the latest
    // part may not be empty.
    const QList<Case> cases{
        {"short messages: the count", thread(300, 40), 100, 100},
        {"fewer than the count: all of them", thread(40, 40), 100, 40},
        {"replies of 200 KB: two", thread(6, 200 * 1024), 100, 2},
        {"one reply of a megabyte: that one", thread(3, 1024 * 1024), 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t latest = 0;
        const ReadOutcome parts = readInParts(c.text, c.count, &latest);
        EXPECT_EQ(latest, c.latest);
        // Wherever the boundary falls, the two parts together must still give the complete thread.
        EXPECT_EQ(parts, readWhole(c.text));
    }
}

// Ids and times handed out before the earlier messages are read must stay
// above theirs: the earlier part says the highest id and the latest time,
// read from the raw text as the clock would read them from the messages.
TEST(ChatArchiveEarlier, TellsTheClockTheHighestIdAndTheLatestTimeOfTheMessagesNotReadYet)
{
    // An empty argument leaves the member out altogether instead of writing an empty string, which
    // gives the cases without ids or times.
    auto message = [](const std::string& id, const std::string& createdAt) {
        Json m = Json::object();
        m["text"] = "x";
        m["user"] = "agent";
        if (!createdAt.empty())
            m["createdAt"] = createdAt;
        m["props"] = id.empty() ? Json::object() : Json{{"id", id}};
        return m;
    };
    struct Case {
        const char* name;
        std::vector<Json> earlier;
        // The id with the highest number, not the one that sorts last as text or stands last in
        // the file: 12 in b12 beats 9 in a0009 despite the leading zeros. It is empty when no id
        // holds a number.
        QString highestId;
        std::optional<QString> latestTime; // as DateTime's ISO text
    };
    const QList<Case> cases{
        {"ids in order", {message("m5", "2026-05-01T10:00:00.000"), message("m7", "2026-05-01T10:00:01.000")},
         "m7", "2026-05-01T10:00:01.000"},
        {"the clock went back: the highest is not the last",
         {message("m1780000000900", "2026-05-01T10:00:05.000"), message("m1770000000000", "2026-05-01T09:00:00.000")},
         "m1780000000900", "2026-05-01T10:00:05.000"},
        {"a longer number with leading zeros is not higher", {message("a0009", ""), message("b12", "")}, "b12", std::nullopt},
        {"microseconds are later than the same millisecond",
         {message("m1", "2026-05-01T10:00:00.123456"), message("m2", "2026-05-01T10:00:00.123")}, "m2",
         "2026-05-01T10:00:00.123456"},
        {"a time written another way is parsed",
         {message("m1", "2026-05-01T10:00:00.000"), message("m2", "2026-05-02T08:00:00")}, "m2",
         "2026-05-02T08:00:00.000"},
        {"an id inside a card's data does not count",
         {[] {
              // The id inside resultData has the larger number, 99999 against 3. Taking it would
              // push the clock far above any message, so only the id directly in props may count.
              Json m = Json::object();
              m["props"] = Json{{"id", "m3"}, {"resultData", {{"id", "call_99999"}}}};
              return m;
          }()},
         "m3", std::nullopt},
        {"no ids, no times", {message("", ""), message("", "")}, "", std::nullopt},
        {"an id without digits", {message("senza", "")}, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        auto store = std::make_shared<LocalStore>(dir.path(), LocalStore::Options{[] {}});
        Json messages = Json::array();
        for (const Json& m : c.earlier)
            messages.push_back(m);
        // With a latest count of 1, this message alone forms the latest part and the messages of
        // the case are all earlier. Its id and time must not show up in the hints, which the case
        // with no ids and no times makes visible.
        messages.push_back(message("z1", "2020-01-01T00:00:00.000")); // the latest part
        store->writeChat("t1", Json{{"messages", messages}, {"turns", Json::array()}});
        const std::optional<ChatArchiveLatest> latest = ChatArchive(store).readLatest("t1", 1);
        // Fatal, because the lines below dereference both; a case whose messages all fitted into
        // the latest part would have no earlier part to ask.
        ASSERT_TRUE(latest && latest->earlier);
        EXPECT_EQ(latest->earlier->highestId, c.highestId);
        ASSERT_EQ(latest->earlier->latestTime.has_value(), c.latestTime.has_value());
        if (c.latestTime) {
            // Compared as points in time, not as text, so a time written without milliseconds
            // equals the same time written with them.
            EXPECT_EQ(*latest->earlier->latestTime, *DateTime::parseIso8601(*c.latestTime));
        }
        // The clock raised by the hints ends where the messages read would raise it.
        ChatClock byHints(0);
        // Both clocks start from 0. One is raised once, by the highest id, the other by the id of
        // each earlier message; equal counters show that the single hint can replace reading them
        // all.
        ChatClock byMessages(0);
        byHints.raiseCounterAbove(latest->earlier->highestId);
        for (const ChatMessage& m : ChatArchive::earlierMessages(*latest->earlier))
            byMessages.raiseCounterAbove(m.id());
        EXPECT_EQ(byHints.counter(), byMessages.counter());
    }
}

// The scan only delimits; what it finds in the text is what is there.
TEST(ChatArchiveLayout, FindsEachMessageAndTheArchiveAroundThem)
{
    // Brackets inside strings, an escaped quote, a bare number, a nested array and uneven spaces,
    // each of which could mislead a scan that only counts brackets.
    const std::string text = R"( {"version":1, "messages" : [ {"a":"]"} , 7 ,"s\"",[1,{"b":2}] ], "turns":[{"x":"["}]} )";
    const std::optional<ChatArchiveLayout> layout = ChatArchiveLayout::of(text);
    ASSERT_TRUE(layout);
    std::vector<std::string> items;
    for (const ChatArchiveLayout::Item& item : layout->items)
        items.push_back(text.substr(item.begin, item.end - item.begin));
    EXPECT_EQ(items, (std::vector<std::string>{R"({"a":"]"})", "7", R"("s\"")", R"([1,{"b":2}])"}));
    // The head is the text with everything between the brackets of "messages" taken out, spaces
    // included, and the rest left byte for byte. It is still complete JSON, so the version and the
    // turns can be read from it without the messages.
    EXPECT_EQ(layout->head, R"( {"version":1, "messages" : [], "turns":[{"x":"["}]} )");
}
