/*
 * Pins the exact messages that the chat card builders produce, and the behaviour of two helpers
 * working on chat content: one adds and strips the attachments line of a prompt, the other picks
 * the activity wording and decides whether a message is shown. The builders run from a table, one
 * test per row, and their properties are compared as compact JSON text, so key order counts.
 * Builders called on a ChatCards object draw ids and times from its ChatClock, while the static
 * ones used here are given both by the caller.
 */
#include "features/agent/chat/attachments_line.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/conversation_presentation.h"

#include "chat_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillory;
using namespace quillory::testing;

namespace {

constexpr std::int64_t kCardsNowMicros = 1'780'000'000'000'000;
// The same instant as kCardsNowMicros in milliseconds. The table below spells this number out
// inside its expected ids, so the two must change together.
constexpr std::int64_t kCounter = 1'780'000'000'000;

// One row of the builder table. The build function receives a ChatCards even where a static
// builder ignores it, so that all rows share one signature. For a failure, text is also the
// expected error text.
struct BuilderCase {
    const char* name;
    std::function<ChatMessage(ChatCards&)> build;
    const char* text;
    const char* author;
    bool markdown;
    bool error;
    std::string props; // compact JSON, key order included
};

class CardBuilders : public ::testing::TestWithParam<BuilderCase> {};

// Its arguments are copied into the card's "args" in this key order. The call id "call-1" does not
// appear in the card, which is identified by its message id.
const AgentToolCall kCall{"call-1", "update_block", Json{{"blockId", "b1"}, {"text", "Nuovo"}}};

// Each row runs with a new clock, so ids drawn from it all carry the starting number and differ
// only in their letter: u, a, e or c. Plain messages put the id first and extra properties after
// it; cards put it last, after resultKind and resultData. A closed reply still writes isStreaming
// as false, and "ms" appears only when a duration is passed.
const std::vector<BuilderCase> kBuilderCases = {
    {"prompt", [](ChatCards& c) { return c.prompt("Scrivi il contratto"); }, "Scrivi il contratto", "user", true, false,
     R"({"id":"u1780000000000"})"},
    {"note", [](ChatCards& c) { return c.note("_Interrotto._"); }, "_Interrotto._", "agent", true, false,
     R"({"id":"a1780000000000"})"},
    {"sayWithProps",
     [](ChatCards&) { return ChatCards::say(ChatAuthor::agent(), "ciao", at(0), "a7", Json{{"extra", 1}, {"more", "x"}}); },
     "ciao", "agent", true, false, R"({"id":"a7","extra":1,"more":"x"})"},
    {"replyStreaming", [](ChatCards&) { return ChatCards::reply("a5", at(0), "Sto scrivendo", true); }, "Sto scrivendo",
     "agent", true, false, R"({"id":"a5","isStreaming":true})"},
    {"replyClosed", [](ChatCards&) { return ChatCards::reply("a5", at(0), "Fatto.", false); }, "Fatto.", "agent", true,
     false, R"({"id":"a5","isStreaming":false})"},
    {"failure", [](ChatCards& c) { return c.failure("Servizio non raggiungibile"); }, "Servizio non raggiungibile",
     "agent", false, true, R"({"id":"e1780000000000"})"},
    {"approval",
     [](ChatCards&) {
         // The title inside the data becomes the message text, and the whole object is kept as
         // resultData.
         return ChatCards::approval("ok3", at(0),
                                    Json{{"id", "ok3"}, {"threadId", "t1"}, {"tool", "delete_page"},
                                         {"title", "Elimino la pagina · pagina 2"}, {"description", "Conferma"},
                                         {"status", "pending"}});
     },
     "Elimino la pagina · pagina 2", "agent", false, false,
     R"({"resultKind":"approval","resultData":{"id":"ok3","threadId":"t1","tool":"delete_page","title":"Elimino la pagina · pagina 2","description":"Conferma","status":"pending"},"id":"ok3"})"},
    {"component", [](ChatCards& c) { return c.component("norms", Json{{"items", Json::array()}}); }, "norms", "agent",
     false, false, R"({"resultKind":"norms","resultData":{"items":[]},"id":"c1780000000000"})"},
    {"progress",
     [](ChatCards&) {
         // The outer braces are the list and the next pair its single step object, so steps is an
         // array with one entry.
         const Json steps = Json::array({{{"kind", "initializing"}, {"label", "Avvio della richiesta"}, {"detail", ""}, {"at", 0}}});
         // The time passed in is used again as startedAt in the card, which is why the expected
         // text is partly computed: its local form depends on the machine's time zone.
         return ChatCards::progress("progress9", DateTime::fromMicros(kCardsNowMicros + 250'000), steps, true, 12, "running");
     },
     "progress", "agent", false, false,
     R"({"resultKind":"progress","resultData":{"steps":[{"kind":"initializing","label":"Avvio della richiesta","detail":"","at":0}],"running":true,"seconds":12,"status":"running","startedAt":")"
         + DateTime::fromMicros(kCardsNowMicros + 250'000).toIso8601().toStdString() + R"(","operational":true},"id":"progress9"})"},
    {"toolCallRunning",
     [](ChatCards&) { return ChatCards::toolCall("t4", at(0), kCall, "Aggiorno il blocco", "running", ""); },
     "Aggiorno il blocco", "agent", false, false,
     R"({"resultKind":"tool_call","resultData":{"tool":"update_block","title":"Aggiorno il blocco","status":"running","detail":"","args":{"blockId":"b1","text":"Nuovo"}},"id":"t4"})"},
    {"toolCallDone",
     [](ChatCards&) { return ChatCards::toolCall("t4", at(0), kCall, "Aggiorno il blocco", "done", "Blocco aggiornato", 42); },
     "Aggiorno il blocco", "agent", false, false,
     R"({"resultKind":"tool_call","resultData":{"tool":"update_block","title":"Aggiorno il blocco","status":"done","detail":"Blocco aggiornato","args":{"blockId":"b1","text":"Nuovo"},"ms":42},"id":"t4"})"},
};

} // namespace

TEST_P(CardBuilders, WriteTheirTextAuthorFlagsAndExactProperties)
{
    const BuilderCase& c = GetParam();
    ManualClock wall(kCardsNowMicros);
    // The manual time has to be in force before the builder runs, since that is when drawn times
    // are taken.
    ScopedClock scope(wall);
    ChatClock clock(kCounter);
    ChatCards cards(clock);
    const ChatMessage m = c.build(cards);
    EXPECT_EQ(m.text, QString::fromUtf8(c.text));
    EXPECT_EQ(m.author.id, QString::fromLatin1(c.author));
    EXPECT_EQ(m.author.name, m.author.isUser() ? QStringLiteral("Tu") : QStringLiteral("Quillory"));
    EXPECT_EQ(m.isMarkdown, c.markdown);
    EXPECT_EQ(m.isError, c.error);
    EXPECT_EQ(m.errorText, c.error ? QString::fromUtf8(c.text) : QString());
    EXPECT_EQ(dumped(m.props), c.props);
}

// The row name becomes part of the test name, so names must be unique and made of letters, digits
// or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(All, CardBuilders, ::testing::ValuesIn(kBuilderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChatCards, BuildersThatDrawFromTheClockTakeSuccessiveIdsAndStrictlyLaterTimes)
{
    ManualClock wall(kCardsNowMicros);
    ScopedClock scope(wall);
    ChatClock clock(kCounter);
    ChatCards cards(clock);
    const ChatMessage prompt = cards.prompt("Ciao");
    const ChatMessage note = cards.note("Nota");
    const ChatMessage failure = cards.failure("Errore");
    const ChatMessage card = cards.component("chart", Json::object());
    EXPECT_EQ(prompt.id(), QStringLiteral("u%1").arg(kCounter));
    // One counter serves all prefixes: the note after u1780000000000 is a1780000000001, not a
    // second number from zero.
    EXPECT_EQ(note.id(), QStringLiteral("a%1").arg(kCounter + 1));
    EXPECT_EQ(failure.id(), QStringLiteral("e%1").arg(kCounter + 2));
    EXPECT_EQ(card.id(), QStringLiteral("c%1").arg(kCounter + 3));
    EXPECT_EQ(prompt.createdAt.microsSinceEpoch(), kCardsNowMicros);
    // The manual clock does not move between the calls, so each later message is pushed 1000
    // microseconds, one millisecond, past the one before.
    EXPECT_EQ(note.createdAt.microsSinceEpoch(), kCardsNowMicros + 1000);
    EXPECT_EQ(failure.createdAt.microsSinceEpoch(), kCardsNowMicros + 2000);
    EXPECT_EQ(card.createdAt.microsSinceEpoch(), kCardsNowMicros + 3000);
    EXPECT_TRUE(card.isCard());
    EXPECT_FALSE(prompt.isCard());
}

TEST(ChatCards, AnApprovalWithoutATextTitleIsRefused)
{
    // The title supplies the message text, so neither a number nor a missing member is accepted;
    // both raise an error instead of giving an empty card.
    EXPECT_THROW(ChatCards::approval("ok1", at(0), Json{{"id", "ok1"}, {"title", 3}}), JsonError);
    EXPECT_THROW(ChatCards::approval("ok1", at(0), Json{{"id", "ok1"}}), JsonError);
}

TEST(AttachmentsLine, AddsAndStripsTheLineBehindTheFirstSeparator)
{
    const QString clip = QString::fromUcs4(U"\n\n\U0001F4CE ");
    // No attachments means no separator either; the prompt comes back as it was.
    EXPECT_EQ(AttachmentsLine::add("Leggi", ""), "Leggi");
    EXPECT_EQ(AttachmentsLine::add("Leggi", "`a.pdf` `b.docx`"), "Leggi" + clip + "`a.pdf` `b.docx`");

    struct Case {
        QString text;
        QString prompt;
    };
    // The separator is the blank line, the clip sign and the space together, so a blank line alone
    // does not cut the text. With two separators the first one decides, giving "Uno", and a text
    // that begins with one has an empty prompt.
    const Case cases[] = {
        {"Nessun allegato", "Nessun allegato"},
        {"Riga\n\nseconda", "Riga\n\nseconda"},
        {"Leggi" + clip + "`a.pdf`", "Leggi"},
        {"Uno" + clip + "`a.pdf`" + clip + "`b.pdf`", "Uno"},
        {clip + "`a.pdf`", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttachmentsLine::promptOf(c.text), c.prompt) << c.text.toStdString();
}

TEST(ConversationPresentation, ActivityTextOfEachGroupInBothLanguages)
{
    const auto it = lookupAppLocalizations(QStringLiteral("it"));
    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    struct Case {
        const char* kind;
        const char* italian;
        const char* english;
    };
    // Several kinds share one wording. A kind that is not known, and an empty one, fall back to
    // the same text as "thinking".
    const Case cases[] = {
        {"thinking", "Esamino la richiesta", "Reviewing your request"},
        {"analysis_skipped", "Esamino la richiesta", "Reviewing your request"},
        {"consult_attachments", "Leggo gli allegati", "Reading attachments"},
        {"matrix_ready", "Confronto i documenti", "Confronto i documenti"},
        {"norms", "Consulto le fonti", "Consulting sources"},
        {"split", "Preparo il documento", "Preparing the document"},
        {"critique_verify", "Verifico il risultato", "Checking the result"},
        {"draft_rejected", "Verifico il risultato", "Checking the result"},
        {"queued", "Richiesta in attesa", "Request queued"},
        {"degraded", "Materiale da verificare", "Material to verify"},
        {"something_new", "Esamino la richiesta", "Reviewing your request"},
        {"", "Esamino la richiesta", "Reviewing your request"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConversationPresentation::activity(*it, c.kind), QString::fromUtf8(c.italian)) << c.kind;
        EXPECT_EQ(ConversationPresentation::activity(*en, c.kind), QString::fromUtf8(c.english)) << c.kind;
    }
}

TEST(ConversationPresentation, HidesOnlyProgressCardsNotMarkedOperational)
{
    const auto card = [](const char* kind, Json data) {
        ChatMessage m = ChatCards::rich(at(0), Json::object(), "c1", kind, kind);
        // Null data removes the member altogether, so the rows "without data" test a missing
        // resultData, not one that is present and null.
        if (data.is_null())
            m.props.erase("resultData");
        else
            m.props["resultData"] = std::move(data);
        return m;
    };
    struct Case {
        const char* name;
        ChatMessage message;
        bool visible;
    };
    // A progress card is shown only if operational is the boolean true: the text "true", false, a
    // missing flag and missing data all hide it. ChatCards::progress writes the flag itself, so
    // current cards pass. Other kinds are not held to this, as the chart without data shows.
    const Case cases[] = {
        {"prompt", ChatCards::say(ChatAuthor::user(), "Ciao", at(0), "u1"), true},
        {"current progress", ChatCards::progress("progress1", at(0), Json::array(), true, 0, "running"), true},
        {"old progress without operational", card("progress", Json{{"running", false}}), false},
        {"progress marked not operational", card("progress", Json{{"operational", false}}), false},
        {"progress with a text flag", card("progress", Json{{"operational", "true"}}), false},
        {"progress without data", card("progress", Json()), false},
        {"other card without data", card("chart", Json()), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConversationPresentation::visible(c.message), c.visible) << c.name;
}
