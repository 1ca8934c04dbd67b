/*
 * Checks the plain values a session is made of: the text shortener clip(), the copy-on-change
 * SessionState and AgentState, and the JSON form of a TurnRecord. The state tests compare object
 * addresses too, because unchanged threads must share their objects between states. The JSON tests
 * write and read back one record, then feed in damaged input to show which damage is tolerated,
 * which yields no record and which throws.
 */
#include "features/agent/session/session_state.h"
#include "features/agent/session/turn_record.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

QString repeat(const QString& unit, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

} // namespace

TEST(Clip, FlattensWhiteSpaceAndCutsLongTexts)
{
    struct Case {
        QString input;
        QString expected;
    };
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\x8E"); // two UTF-16 units
    // The limit is 120 UTF-16 units, not counting the ellipsis: 121 x's become 120 plus U+2026.
    // After 118 x's the emoji fills units 119 and 120 and is kept; after 119 just its first half
    // would fit, so the cut falls at 119.
    const Case cases[] = {
        {QStringLiteral("  a\n\nb\t\tc  "), QStringLiteral("a b c")},
        {repeat("x", 120), repeat("x", 120)},
        {repeat("x", 121), repeat("x", 120) + QChar(0x2026)},
        {QStringLiteral("\n\t "), QString()},
        // the 120th unit would be the first half of a pair: the pair goes whole
        {repeat("x", 119) + emoji + "tail", repeat("x", 119) + QChar(0x2026)},
        {repeat("x", 118) + emoji + "tail", repeat("x", 118) + emoji + QChar(0x2026)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clip(c.input), c.expected) << c.input.toStdString();
}

TEST(SessionStateValues, DefaultsCopyWithAndRunningCount)
{
    const Ptr<SessionState> base = SessionState::initial();
    EXPECT_EQ(base->phase, AgentPhase::idle);
    EXPECT_FALSE(base->activity);
    EXPECT_TRUE(base->log.isEmpty() && base->turns.isEmpty() && base->attachments.isEmpty());

    auto busy = base->copyWith({.phase = AgentPhase::waiting, .activity = QStringLiteral("In attesa"),
        .error = QStringLiteral("old")});
    EXPECT_EQ(busy->activity, QStringLiteral("In attesa"));
    // noText() counts as a given value and empties the member, which leaving the member out would
    // not do.
    auto cleared = busy->copyWith({.activity = noText(), .error = noText()});
    EXPECT_FALSE(cleared->activity);
    EXPECT_FALSE(cleared->error);
    EXPECT_EQ(cleared->phase, AgentPhase::waiting) << "absent members keep their value";

    AgentState empty;
    // An unknown thread gets the one shared initial state, so the pointers match and not just the
    // contents.
    EXPECT_EQ(empty.of(QStringLiteral("never")).get(), SessionState::initial().get());
    auto state = empty.with("a", busy)->with("b", base->copyWith({.phase = AgentPhase::error}))->with("c",
        base->copyWith({.phase = AgentPhase::thinking}));
    EXPECT_EQ(state->running(), 2) << "error is not busy";
    // Putting the idle base in place of "c" leaves the waiting "a" as the one busy thread.
    auto next = state->with("c", base);
    EXPECT_EQ(next->of("a").get(), state->of("a").get()) << "other threads keep their objects";
    EXPECT_EQ(next->running(), 1);
}

TEST(TurnRecordJson, WritesSixKeysInOrderAndReadsBack)
{
    TurnRecord record;
    record.id = "turn7";
    record.prompt = "Rivedi";
    record.startedAt = DateTime::fromMicros(1'700'000'000'000'000);
    record.endedAt = record.startedAt.addMillis(1500);
    record.tools = 2;
    // With d1 ahead of d0, a writer that sorted its keys would fail the order check below.
    record.changes = {{"d1", "d1@1", "d1@2"}, {"d0", "d0@1", "d0@5"}};
    const Json j = record.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "prompt", "startedAt", "endedAt", "tools", "changes"}));
    EXPECT_EQ(j["changes"].begin().key(), "d1") << "changes keep the order of first change";
    EXPECT_EQ(j["changes"]["d0"], Json::array({"d0@1", "d0@5"}));

    auto back = TurnRecord::fromJson(j);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->startedAt, record.startedAt);
    EXPECT_EQ(back->endedAt, record.endedAt);
    ASSERT_EQ(back->changes.size(), 2);
    EXPECT_EQ(back->changes[1].after, "d0@5");
    EXPECT_EQ(back->tools, 2);
}

TEST(TurnRecordJson, LenientAndStrictReading)
{
    const Json base = json::parse(R"({"id":"turn1","prompt":"p","startedAt":"2026-03-01T10:00:00.000",)"
                                  R"("endedAt":"2026-03-01T10:00:05.000","tools":1,"changes":{}})");
    // Each call edits a fresh copy of base, so the cases do not affect one another. A discarded
    // value means that the key is removed.
    auto with = [&](const char* key, Json value) {
        Json j = base;
        if (value.is_discarded())
            j.erase(key);
        else
            j[key] = value;
        return j;
    };
    const Json drop = Json(Json::value_t::discarded);

    // An end time that cannot be read falls back to the start time, but without a start time there
    // is no record at all.
    auto yesterday = TurnRecord::fromJson(with("endedAt", "yesterday"));
    ASSERT_TRUE(yesterday);
    EXPECT_EQ(yesterday->endedAt, yesterday->startedAt);
    EXPECT_FALSE(TurnRecord::fromJson(with("startedAt", drop)));
    EXPECT_FALSE(TurnRecord::fromJson(Json::array()));
    auto bare = TurnRecord::fromJson(json::parse(R"({"startedAt":"2026-03-01T10:00:00"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->id, "");
    EXPECT_EQ(bare->tools, 0);
    EXPECT_EQ(bare->endedAt, bare->startedAt);

    // An entry is kept if it is an array of exactly two strings: "one" is too short, "three" too
    // long, and "number" holds a 2 where a string belongs.
    auto mixed = TurnRecord::fromJson(with("changes",
        json::parse(R"({"one":["a"],"three":["a","b","c"],"number":["a",2],"good":["x@1","x@2"]})")));
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->changes.size(), 1);
    EXPECT_EQ(mixed->changes[0].documentId, "good");

    // A value of the wrong JSON type throws, unlike a missing key or a text that is no date.
    for (const char* key : {"id", "prompt", "startedAt", "endedAt"})
        EXPECT_THROW(TurnRecord::fromJson(with(key, 5)), JsonError) << key;
    EXPECT_THROW(TurnRecord::fromJson(with("tools", "two")), JsonError);
}
