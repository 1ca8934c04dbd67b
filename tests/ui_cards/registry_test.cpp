/*
 * Checks how card data becomes a widget. Prop readers turn loose JSON into plain values and settle
 * for defaults instead of failing; the registry maps an exact type name to a builder, in the order
 * of the card type table. Two routes lead on from there: renderers wrap a card in a row that can
 * later take new props, and card fences turn text inside a message into a card or a fallback
 * sentence. The last test sends the same approval props through a thread's context and through a
 * fence.
 */
#include "core/json/json.h"
#include "features/agent/tools/approvals.h"
#include "l10n/card_types.h"
#include "l10n/model_labels.h"
#include "ui/chat/components/work/approval_card.h"
#include "ui/chat/components/chrome/card_fence_view.h"
#include "ui/chat/components/chrome/component_button.h"
#include "ui/chat/components/chrome/component_frame.h"
#include "ui/chat/components/component_registry.h"
#include "ui/chat/components/work/progress_card.h"
#include "ui/chat/components/chrome/card_text_button.h"
#include "ui/chat/components/chrome/prop_readers.h"
#include "ui/common/elided_label.h"
#include "ui/common/skeleton.h"
#include "support/qt_print.h"
#include "ui_cards_fixture.h"

#include <QLayout>

#include <cmath>
#include <limits>

namespace quillory {
namespace {

using testing::CardsFixture;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Strings are trimmed, and the fallback replaces only null or a text that is blank after trimming;
// 0 and true are real values and become "0" and "true". Lists and maps come back as compact JSON.
TEST(PropReaders, TextFormsAreTrimmedAndFallBackOnlyWhenEmpty)
{
    struct Case {
        Json value;
        QString fallback;
        QString expected;
    };
    const Case cases[] = {
        {"  x  ", {}, "x"},
        {"   ", "running", "running"},
        {nullptr, "running", "running"},
        {0, {}, "0"},
        {3.5, {}, "3.5"},
        {true, {}, "true"},
        {json::parse("[1,\"a\"]"), {}, "[1,\"a\"]"},
        {json::parse("{\"k\":1}"), {}, "{\"k\":1}"},
        {std::string("caf\xc3\xa9"), {}, "café"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(propStr(c.value, c.fallback), c.expected) << c.value.dump();
}

// Fractions go towards zero, so -2.5 gives -2. Out-of-range values stop at the limits, because
// converting such a double to int64 is undefined behaviour. 9223372036854775808.0 is 2^63, one
// above kMax: as a double, kMax rounds up to this very value, so a range test with > would let it
// through. The largest uint64 would become -1 in a plain cast. NaN gives 0, while strings,
// booleans, null and lists give no value.
TEST(PropReaders, NumbersAreTruncatedAndClampedBeforeAnyCast)
{
    struct Case {
        Json value;
        std::optional<std::int64_t> orNull;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {3.9, 3},
        {-2.5, -2},
        {7, 7},
        {-7, -7},
        {1e300, kMax},
        {-1e300, kMin},
        {inf, kMax},
        {-inf, kMin},
        {std::nan(""), 0},
        {9223372036854775808.0, kMax},
        {std::numeric_limits<std::uint64_t>::max(), kMax},
        {"5", std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {json::parse("[1]"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(propIntOrNull(c.value), c.orNull) << c.value.dump();
        // propInt() turns "no number" into 0, so a caller that must tell a missing value from a
        // real 0 needs propIntOrNull().
        EXPECT_EQ(propInt(c.value), c.orNull.value_or(0)) << c.value.dump();
    }
}

TEST(PropReaders, CollectionsKeepWhatTheyCanRead)
{
    // List items keep their spaces, unlike in propStr(), and a value that is not a list gives an
    // empty list, not a list of one.
    EXPECT_EQ(propStrings(json::parse(R"([1, "a", true, " b "])")), QStringList({"1", "a", "true", " b "}));
    EXPECT_TRUE(propStrings(json::parse(R"({"a": 1})")).isEmpty());
    EXPECT_TRUE(propStrings("a").isEmpty());

    // Items that are not maps are dropped and the rest move up: {"k": 1} goes from index 3 to
    // index 1. An empty map still counts as a map.
    const std::vector<Json> maps = propMaps(json::parse(R"([{}, "text", 3, {"k": 1}])"));
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[1], json::parse(R"({"k": 1})"));
    EXPECT_TRUE(propMaps(json::parse(R"({"a": {}})")).empty());

    EXPECT_EQ(propMap(json::parse(R"({"k": 1})")), json::parse(R"({"k": 1})"));
    EXPECT_EQ(propMap(json::parse("[1]")), Json::object());

    EXPECT_EQ(propText(" x "), QString(" x "));
    EXPECT_EQ(propText(3), std::nullopt);
    EXPECT_TRUE(propTrue(true));
    EXPECT_FALSE(propTrue("true"));
    EXPECT_FALSE(propTrue(1));

    // Looking up in something that is not a map is not an error either.
    EXPECT_TRUE(propAt(json::parse("[1]"), "k").is_null());
    EXPECT_TRUE(propAt(json::parse("{}"), "k").is_null());
    EXPECT_EQ(propAt(json::parse(R"({"k": 2})"), "k"), 2);
}

// A new card type needs a row in the table and a builder at the same place in the registry. The
// loops look for duplicates, strays and gaps type by type, so that a failure names the culprit;
// comparing the whole lists adds the order.
TEST(ComponentRegistry, BuildsEveryRowOfTheCardTypeTableInItsOrderAndNothingElse)
{
    QStringList table;
    for (const CardType& row : cardTypeTable()) {
        EXPECT_FALSE(table.contains(row.name)) << "a second row for " << row.name.toString().toStdString();
        table << row.name.toString();
    }
    ASSERT_FALSE(table.isEmpty());

    QStringList registered;
    for (const ComponentEntry& entry : componentRegistry()) {
        EXPECT_TRUE(findCardType(entry.type)) << "a builder for " << entry.type.toStdString()
                                              << ", which has no row in the card type table";
        registered << entry.type;
    }
    for (const QString& type : table)
        EXPECT_EQ(registered.count(type), 1) << "builders for the card type " << type.toStdString();
    EXPECT_EQ(registered, table) << "the registry follows the table's order";

    // Every row shows its own label, not the one of a type nobody knows.
    const ModelLabels labels(*testing::italian());
    for (const CardType& row : cardTypeTable()) {
        EXPECT_EQ(labels.componentLabel(row.name), row.label.toString()) << row.name.toString().toStdString();
        EXPECT_NE(labels.componentLabel(row.name), QStringLiteral("Scheda")) << row.name.toString().toStdString();
    }
    EXPECT_EQ(AgentController::cardTypes(), table) << "a transcript accepts the table's types, in its order";
}

TEST(ComponentRegistry, IsMadeOnceAndMatchesTypesExactly)
{
    EXPECT_EQ(&componentRegistry(), &componentRegistry()) << "built once";

    std::unique_ptr<ComponentCard> card(buildComponent({}, QStringLiteral("tool_call"), Json::object()));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->objectName(), "ToolStep");
    // The name is neither trimmed nor case-folded, and an unknown one gives a null pointer that
    // callers must handle.
    for (const char* unknown : {"Tool_call", "tool_call ", "unknown", ""})
        EXPECT_EQ(buildComponent({}, QString::fromLatin1(unknown), Json::object()), nullptr) << unknown;
}

TEST(ComponentRegistry, RenderersAreAFreshMapInRegistryOrderWithSpaceAroundEachCard)
{
    const ComponentRenderers first = componentRenderers();
    const ComponentRenderers second = componentRenderers();
    QStringList registry;
    for (const ComponentEntry& entry : componentRegistry())
        registry << entry.type;
    EXPECT_EQ(first.keys(), registry);
    EXPECT_EQ(second.keys(), first.keys());
    // find() returns a pointer into the map, or null. Both maps are alive here, so different
    // addresses mean that each call made its own entries.
    EXPECT_NE(first.find(QStringLiteral("matrix")), second.find(QStringLiteral("matrix")));
    EXPECT_EQ(first.find(QStringLiteral("Matrix")), nullptr);

    std::unique_ptr<RenderedComponent> rendered((*first.find(QStringLiteral("tool_call")))({}, Json::object()));
    EXPECT_EQ(rendered->type(), "tool_call");
    EXPECT_EQ(rendered->layout()->contentsMargins(), QMargins(0, 4, 0, 4));
    EXPECT_EQ(rendered->card()->parentWidget(), rendered.get());
}

class CardRegistryTest : public CardsFixture {};

// setProps() must update the existing card and not build another: a new one would lose the steps
// the user had opened.
TEST_F(CardRegistryTest, ReplacedMessageKeepsItsCardAndWhatTheCardKeptOfItsOwn)
{
    begin();
    const Json running = json::parse(R"({"running": true, "steps": [
        {"label": "Lettura", "at": 1}, {"label": "Analisi", "at": 4}]})");
    const ComponentRenderers renderers = componentRenderers();
    std::unique_ptr<RenderedComponent> row((*renderers.find(QStringLiteral("progress")))(inThread("ta"), running));
    auto* card = qobject_cast<ProgressCard*>(row->card());
    ASSERT_TRUE(card);
    show(row.get());
    card->toggle()->click();
    // Without this starting point the same check after the update would prove nothing.
    ASSERT_TRUE(card->stepsShown());

    row->setProps(json::parse(R"({"running": false, "status": "done", "steps": [
        {"label": "Lettura", "at": 1}, {"label": "Analisi", "at": 4}, {"label": "Stesura", "at": 9}]})"));
    QApplication::processEvents();
    EXPECT_EQ(row->card(), card) << "the same card widget shows the replaced message";
    EXPECT_TRUE(card->stepsShown()) << "the steps stay open across the update";
    EXPECT_EQ(card->status(), ProgressCard::Status::done);
    EXPECT_EQ(testing::visibleTexts(card->finishedSteps(), "ProgressStepLabel"),
              QStringList({"Lettura", "Analisi", "Stesura"}));
}

// An open fence shows a placeholder based on its type alone, so a half-written body such as {"ste
// does no harm. Once closed, a blank body counts as an empty map and gives a card, whereas broken
// JSON, JSON that is not a map, an unknown type or one in the wrong case gives the fallback.
TEST_F(CardRegistryTest, CardFencesShowAPlaceholderWhileOpenAndTheCardOrTheFallbackOnceClosed)
{
    begin();
    struct Case {
        const char* type;
        const char* body;
        bool closed;
        CardFenceView::Shows shows;
        QString text; // the placeholder's title or the fallback sentence
    };
    const QString fallback = "Scheda non disponibile. Il contenuto ricevuto non è leggibile.";
    const Case cases[] = {
        {"progress", "{\"ste", false, CardFenceView::Shows::placeholder, "Preparazione di Avanzamento…"},
        {"unknown", "{}", false, CardFenceView::Shows::placeholder, "Preparazione di Scheda…"},
        {"matrix", "", true, CardFenceView::Shows::card, {}},
        {"matrix", "  \n ", true, CardFenceView::Shows::card, {}},
        {"matrix", R"({"sections": []})", true, CardFenceView::Shows::card, {}},
        {"matrix", "[1, 2]", true, CardFenceView::Shows::fallback, fallback},
        {"matrix", "3", true, CardFenceView::Shows::fallback, fallback},
        {"matrix", "{\"sections\": [", true, CardFenceView::Shows::fallback, fallback},
        {"unknown", "{}", true, CardFenceView::Shows::fallback, fallback},
        {"Matrix", "{}", true, CardFenceView::Shows::fallback, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.body);
        auto* view = show(new CardFenceView(QString::fromLatin1(c.type), QString::fromUtf8(c.body), c.closed));
        EXPECT_EQ(view->shows(), c.shows);
        switch (c.shows) {
        case CardFenceView::Shows::placeholder: {
            auto* frame = view->findChild<ComponentFrame*>("CardFencePlaceholder");
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->titleLabel()->text(), c.text);
            EXPECT_EQ(frame->frameProps().icon, char32_t(57610));
            EXPECT_TRUE(frame->actions().isEmpty());
            auto* bar = view->findChild<Skeleton*>();
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->height(), 60);
            // The bar fills the frame except for a 12 pixel inset on each side.
            EXPECT_EQ(bar->width(), frame->width() - 2 * 12);
            EXPECT_EQ(view->card(), nullptr) << "the body is not read while the fence is open";
            break;
        }
        case CardFenceView::Shows::card:
            ASSERT_TRUE(view->card());
            EXPECT_EQ(view->card()->objectName(), "MatrixCard");
            // A card from a fence carries no thread id, unlike one built with a session's context.
            EXPECT_FALSE(view->card()->context().threadId);
            break;
        case CardFenceView::Shows::fallback:
            EXPECT_EQ(testing::visibleText(view, "CardFenceFallback"), c.text);
            break;
        }
        delete view;
    }

    // The sentence follows the localisation passed in, while the type's label stays "Grafico".
    auto* english = show(new CardFenceView("chart", "{}", false, testing::english()));
    EXPECT_EQ(english->findChild<ComponentFrame*>()->titleLabel()->text(), "Rendering Grafico…");
}

// Agent text can hold any props, even the id of a question that is really pending. Whether the
// card may answer must therefore depend on the context it is built with, not on its props.
TEST_F(CardRegistryTest, ApprovalFromACardFenceHasNoButtonsEvenWhenItsIdIsPending)
{
    begin();
    auto approvals = std::dynamic_pointer_cast<Approvals>(agent().approvalsFor("ta"));
    ASSERT_TRUE(approvals);
    // outcome is never awaited or answered, so c1 is still open when the last check counts the
    // pending ids. The next line relies on ask() having added its message to the chat by the time
    // it returns.
    auto outcome = approvals->ask(AgentToolCall{.id = "c1", .name = "delete_page", .arguments = Json::object()},
                                  "Elimino la pagina", nullptr, currentL10n());
    const ChatMessage& asked = agent().chatFor("ta")->messages().back();
    // Dumping the real message's props gives the fence the very same data, so only the way the
    // card is built differs between the two cases.
    const QString body = QString::fromStdString(asked.resultData()->dump());

    // The same props as the session's own message are actionable ...
    std::unique_ptr<ComponentCard> own(buildComponent(inThread("ta"), "approval", *asked.resultData()));
    EXPECT_TRUE(static_cast<ApprovalCard*>(own.get())->isActionable());

    // ... but written into agent text, inside ta's own chat view, they are not.
    auto* fence = show(new CardFenceView("approval", body, true));
    auto* card = qobject_cast<ApprovalCard*>(fence->card());
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->isActionable());
    EXPECT_FALSE(card->approveButton()->isVisibleTo(card));
    EXPECT_FALSE(card->rejectButton()->isVisibleTo(card));
    // The card reads as rejected, but that is display only: the request itself is still pending,
    // as the count below shows.
    EXPECT_EQ(testing::visibleText(card, "ApprovalOutcome"), "Rifiutata");
    EXPECT_EQ(approvals->pendingIds().size(), 1) << "nothing was answered";
}

} // namespace
} // namespace quillory
