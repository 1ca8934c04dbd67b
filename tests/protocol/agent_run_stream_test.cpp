#include "features/agent/domain/agent_event_parser.h"
#include "features/agent/domain/agent_run_stream.h"

#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <vector>

using namespace quillory;

namespace {

AgentStreamTexts fakeTexts()
{
    return AgentStreamTexts{
        [](const QString& detail) { return QStringLiteral("BROKEN(") + detail + u')'; },
        [] { return QStringLiteral("SILENT"); },
        [] { return QStringLiteral("ENDED"); },
        [] { return QStringLiteral("UNKNOWN"); },
        [] { return QStringLiteral("CUT"); },
        [] { return QStringLiteral("UNREADABLE"); },
        [] { return QStringLiteral("CLOSED"); },
    };
}

// One line per event.
QString describe(const AgentEvent& event)
{
    struct D {
        QString operator()(const AgentStatusEvent& e) const
        {
            return QStringLiteral("status:%1|%2|%3|%4").arg(e.label, e.kind, e.detail, e.quiet ? "quiet" : "loud");
        }
        QString operator()(const AgentTextDelta& e) const { return QStringLiteral("text:") + e.text; }
        QString operator()(const AgentToolCall& e) const
        {
            return QStringLiteral("tool:%1|%2|%3").arg(e.id, e.name, json::toQString(json::dump(e.arguments)));
        }
        QString operator()(const AgentUiEvent& e) const
        {
            return QStringLiteral("ui:%1|%2").arg(e.component, json::toQString(json::dump(e.props)));
        }
        QString operator()(const AgentEvidenceEvent& e) const
        {
            return QStringLiteral("evidence:") + json::toQString(json::dump(e.audit));
        }
        QString operator()(const AgentDone&) const { return QStringLiteral("done"); }
        QString operator()(const AgentFailure& e) const
        {
            return QStringLiteral("failure:") + e.message;
        }
    };
    return std::visit(D{}, event);
}

enum class Ending { Body, Silence, ReadError };

QStringList runChunks(const std::vector<std::string>& chunks, Ending ending)
{
    AgentRunStream stream(fakeTexts());
    QStringList seen;
    auto take = [&](const std::vector<AgentEvent>& events) {
        for (const AgentEvent& e : events)
            seen << describe(e);
    };
    for (const std::string& c : chunks)
        take(stream.feed(QByteArrayView(c.data(), qsizetype(c.size()))));
    switch (ending) {
    case Ending::Body:
        take(stream.finish());
        break;
    case Ending::Silence:
        take(stream.silent());
        break;
    case Ending::ReadError:
        take(stream.readFailed(StreamBreak::cutShort, QStringLiteral("dropped")));
        break;
    }
    EXPECT_TRUE(stream.closed());
    // Nothing more is delivered once the stream has ended.
    take(stream.feed("{\"type\":\"text\",\"text\":\"late\"}\n"));
    take(stream.finish());
    take(stream.silent());
    return seen;
}

std::vector<std::string> cut(const std::string& body, std::size_t piece)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < body.size(); i += piece)
        out.push_back(body.substr(i, piece));
    return out;
}

struct StreamCase {
    const char* name;
    std::string body;
    Ending ending;
    QStringList expected;
};

class RunStreamRules : public ::testing::TestWithParam<StreamCase> {};

// Every body gives the same events whole, byte by byte and in odd pieces, so
// lines split across chunks (also inside CR LF and multi-byte characters)
// are covered by every case.
TEST_P(RunStreamRules, GivesTheEventsOfTheBodyInOrderWhateverTheChunking)
{
    const StreamCase& c = GetParam();
    for (std::size_t piece : {c.body.size() + 1, std::size_t(1), std::size_t(3), std::size_t(7)}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(runChunks(cut(c.body, piece), c.ending), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, RunStreamRules,
    ::testing::Values(
        StreamCase{"TextBlankDoneEnd", "{\"type\":\"text\",\"text\":\"Ciao\"}\n\n{\"type\":\"done\"}\n", Ending::Body,
            {"text:Ciao", "done"}},
        StreamCase{"CrLfAndCrBreaks", "{\"type\":\"text\",\"text\":\"a\"}\r\n{\"type\":\"text\",\"text\":\"b\"}\r{\"type\":\"done\"}",
            Ending::Body, {"text:a", "text:b", "done"}},
        StreamCase{"LastLineWithoutBreakIsRead", "{\"type\":\"done\"}", Ending::Body, {"done"}},
        StreamCase{"StatusWithOnlyLabel", "{\"type\":\"status\",\"label\":\"Leggo\"}\n{\"type\":\"done\"}\n", Ending::Body,
            {"status:Leggo|||loud", "done"}},
        StreamCase{"StatusWithNullsAndQuiet",
            "{\"type\":\"status\",\"label\":null,\"kind\":\"tool\",\"detail\":\"x\",\"quiet\":true}\n{\"type\":\"done\"}\n",
            Ending::Body, {"status:|tool|x|quiet", "done"}},
        StreamCase{"ToolCallArgumentsMissingOrArray",
            "{\"type\":\"tool_call\",\"id\":\"c1\",\"name\":\"read\"}\n"
            "{\"type\":\"tool_call\",\"id\":\"c2\",\"name\":\"read\",\"arguments\":[1]}\n"
            "{\"type\":\"tool_call\",\"id\":\"c3\",\"name\":\"edit\",\"arguments\":{\"b\":1,\"a\":2}}\n"
            "{\"type\":\"done\"}\n",
            Ending::Body, {"tool:c1|read|{}", "tool:c2|read|{}", "tool:c3|edit|{\"b\":1,\"a\":2}", "done"}},
        StreamCase{"ToolCallWithoutIdBreaksTheRun",
            "{\"type\":\"text\",\"text\":\"x\"}\n{\"type\":\"tool_call\",\"name\":\"read\"}\n{\"type\":\"done\"}\n",
            Ending::Body, {"text:x", "failure:BROKEN(UNREADABLE)"}},
        StreamCase{"UiAndEvidence",
            "{\"type\":\"ui\",\"component\":\"norm\",\"props\":\"no\"}\n{\"type\":\"evidence\",\"audit\":{\"k\":[1]}}\n"
            "{\"type\":\"evidence\"}\n{\"type\":\"done\"}\n",
            Ending::Body, {"ui:norm|{}", "evidence:{\"k\":[1]}", "evidence:{}", "done"}},
        StreamCase{"UiWithoutComponentBreaks", "{\"type\":\"ui\",\"props\":{}}\n", Ending::Body, {"failure:BROKEN(UNREADABLE)"}},
        StreamCase{"OnlyUnknownTypesEndsEarly",
            "{\"type\":\"keepalive\"}\n{\"kind\":\"no type\"}\n{\"type\":7}\n", Ending::Body, {"failure:ENDED"}},
        StreamCase{"UnknownTypeAfterDoneKeepsNormalEnd", "{\"type\":\"done\"}\n{\"type\":\"ping\"}\n   \n", Ending::Body,
            {"done"}},
        StreamCase{"TextAfterDoneIsDeliveredThenEndsEarly", "{\"type\":\"done\"}\n{\"type\":\"text\",\"text\":\"more\"}\n",
            Ending::Body, {"done", "text:more", "failure:ENDED"}},
        StreamCase{"ErrorWithoutMessageUsesUnknownText", "{\"type\":\"error\"}\n", Ending::Body, {"failure:UNKNOWN"}},
        StreamCase{"ErrorDoesNotCloseTheStream", "{\"type\":\"error\",\"message\":\"Quota\"}\n{\"type\":\"text\",\"text\":\"x\"}\n",
            Ending::Body, {"failure:Quota", "text:x", "failure:ENDED"}},
        StreamCase{"ArrayLineIsBroken", "{\"type\":\"text\",\"text\":\"a\"}\n[1,2]\n{\"type\":\"done\"}\n", Ending::Body,
            {"text:a", "failure:BROKEN(UNREADABLE)"}},
        StreamCase{"QuietAsStringIsBroken", "{\"type\":\"status\",\"quiet\":\"yes\"}\n", Ending::Body, {"failure:BROKEN(UNREADABLE)"}},
        StreamCase{"NumberWhereTextIsExpectedIsBroken", "{\"type\":\"text\",\"text\":5}\n", Ending::Body, {"failure:BROKEN(UNREADABLE)"}},
        StreamCase{"NotJsonIsBroken", "{\"type\":\"text\",\"text\":\"a\"\n", Ending::Body, {"failure:BROKEN(UNREADABLE)"}},
        StreamCase{"TruncatedLastLineIsBroken", "{\"type\":\"done\"}\n{\"type\":\"te", Ending::Body, {"done", "failure:BROKEN(UNREADABLE)"}},
        StreamCase{"InvalidUtf8IsBroken", "{\"type\":\"text\",\"text\":\"a\"}\n{\"type\":\"text\",\"text\":\"\xC3\x28\"}\n",
            Ending::Body, {"text:a", "failure:BROKEN(UNREADABLE)"}},
        StreamCase{"MultiByteTextSurvivesAnyCut", "{\"type\":\"text\",\"text\":\"perché «sì» € 𝄞\"}\n{\"type\":\"done\"}\n",
            Ending::Body, {"text:perché «sì» € 𝄞", "done"}},
        StreamCase{"UnicodeSpaceOnlyLineIsBlank", "\xC2\xA0\t\n{\"type\":\"done\"}\n", Ending::Body, {"done"}},
        StreamCase{"SilenceAfterEvents", "{\"type\":\"text\",\"text\":\"a\"}\n", Ending::Silence, {"text:a", "failure:SILENT"}},
        StreamCase{"SilenceEvenAfterDone", "{\"type\":\"done\"}\n", Ending::Silence, {"done", "failure:SILENT"}},
        StreamCase{"ReadErrorInsideALine", "{\"type\":\"text\",\"text\":\"a\"}\n{\"type\":", Ending::ReadError,
            {"text:a", "failure:BROKEN(CUT)"}},
        StreamCase{"EmptyBodyEndsEarly", "", Ending::Body, {"failure:ENDED"}},
        // Text deltas in the service's own form and near it: each reads as
        // the JSON it is, or breaks the run as broken JSON does.
        StreamCase{"TextDeltasOfEveryForm",
            "{\"type\":\"text\",\"text\":\"\"}\n"
            "{\"type\":\"text\",\"text\":\"a\\\"b\\\\c\\u00e8\\n\"}\n"
            "{\"type\":\"text\",\"text\":\"x\",\"extra\":1}\n"
            "{\"text\":\"y\",\"type\":\"text\"}\n"
            "{ \"type\" : \"text\" , \"text\" : \"z\" }  \n"
            "{\"type\":\"text\",\"text\":\"}\"}\n"
            "{\"type\":\"done\"}\n",
            Ending::Body, {"text:", "text:a\"b\\c\u00e8\n", "text:x", "text:y", "text:z", "text:}", "done"}},
        StreamCase{"TextWithARawControlCharacterIsBroken", "{\"type\":\"text\",\"text\":\"a\tb\"}\n", Ending::Body,
            {"failure:BROKEN(UNREADABLE)"}},
        StreamCase{"TextWithALoneBackslashIsBroken", "{\"type\":\"text\",\"text\":\"a\\\"}\n", Ending::Body,
            {"failure:BROKEN(UNREADABLE)"}},
        StreamCase{"TextWithTrailingBytesIsBroken", "{\"type\":\"text\",\"text\":\"a\"}\"}\n", Ending::Body,
            {"failure:BROKEN(UNREADABLE)"}},
        StreamCase{"TextWithAnEscapedSurrogatePairIsOneCharacter", "{\"type\":\"text\",\"text\":\"\\ud834\\udd1e\"}\n{\"type\":\"done\"}\n",
            Ending::Body, {"text:𝄞", "done"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunStream, ReadsAOneMegabyteLineArrivingInSmallChunks)
{
    const std::string big(1 << 20, 'x');
    const std::string body = "{\"type\":\"text\",\"text\":\"" + big + "\"}\n{\"type\":\"done\"}\n";
    AgentRunStream stream(fakeTexts());
    std::vector<AgentEvent> events;
    for (std::size_t i = 0; i < body.size(); i += 1000) {
        const std::string piece = body.substr(i, 1000);
        for (AgentEvent& e : stream.feed(QByteArrayView(piece.data(), qsizetype(piece.size()))))
            events.push_back(std::move(e));
    }
    for (AgentEvent& e : stream.finish())
        events.push_back(std::move(e));
    ASSERT_EQ(events.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<AgentTextDelta>(events[0]));
    EXPECT_EQ(std::get<AgentTextDelta>(events[0]).text.size(), qsizetype(big.size()));
    EXPECT_TRUE(std::holds_alternative<AgentDone>(events[1]));
}

TEST(RunStream, ABrokenLineTellsTheUserAShortReasonAndKeepsTheParsersWordsForTheLog)
{
    AgentRunStream stream(fakeTexts());
    EXPECT_TRUE(stream.failureDetail().isEmpty());
    const auto events = stream.feed("{\"type\":\"tool_call\",\"name\":\"read\"}\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<AgentFailure>(events[0]).message, "BROKEN(UNREADABLE)");
    EXPECT_TRUE(stream.failureDetail().contains("\"id\"")) << stream.failureDetail().toStdString();
    // A read error after the end changes nothing.
    EXPECT_TRUE(stream.readFailed(StreamBreak::closedByService, QStringLiteral("late")).empty());
    EXPECT_FALSE(stream.failureDetail().contains("late"));
}

TEST(RunStream, FailureTextsAreReadWhenTheFailureHappens)
{
    QString ended = QStringLiteral("first");
    AgentStreamTexts texts = fakeTexts();
    texts.streamEnded = [&ended] { return ended; };
    AgentRunStream stream(texts);
    ended = QStringLiteral("second");
    const auto events = stream.finish();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<AgentFailure>(events[0]).message, "second");
}

struct Utf8Case {
    const char* bytes;
    bool valid;
};

TEST(Utf8Check, AcceptsWellFormedAndRefusesMalformedSequences)
{
    const Utf8Case cases[] = {
        {"", true},
        {"plain ascii text that is longer than eight bytes", true},
        {"\xC3\xA8", true},              // è
        {"\xE2\x82\xAC", true},          // €
        {"\xF0\x9D\x84\x9E", true},      // 𝄞
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        {"\xC3", false},                 // cut short
        {"\xC0\xAF", false},             // overlong
        {"\xE0\x80\xAF", false},         // overlong
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\x80", false},                 // lone continuation
        {"abcdefgh\xFF", false},
    };
    for (const Utf8Case& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
}

} // namespace
