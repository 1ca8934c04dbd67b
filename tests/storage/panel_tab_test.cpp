#include "features/workspace/panel_tabs.h"

#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

PanelTab preview(const char* id) { return PanelTab::preview(QString::fromUtf8(id)); }
PanelTab source(const char* name, int page, const char* quote = "", const char* id = "")
{
    return PanelTab::source(QString::fromUtf8(name), page, QString::fromUtf8(quote), QString::fromUtf8(id));
}
const PanelTab kReview = PanelTab::ofKind(PanelTabKind::review);
const PanelTab kLibrary = PanelTab::ofKind(PanelTabKind::library);
const PanelTab kLog = PanelTab::ofKind(PanelTabKind::log);

ChatThreadPtr thread(QList<PanelTab> tabs, std::optional<PanelTab> active, std::optional<QString> documentId)
{
    return std::make_shared<const ChatThread>(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("Chat"),
                                              DateTime::fromMicros(0), DateTime::fromMicros(0), documentId, tabs, active);
}

TEST(PanelTabJson, ReadsStoredTabsAsTheirKindAllows)
{
    struct Case {
        const char* json;
        std::optional<PanelTab> expected;
    };
    const Case cases[] = {
        {R"({"kind":"preview","documentId":"d"})", preview("d")},
        {R"({"kind":"preview"})", std::nullopt},
        {R"({"kind":"preview","documentId":null})", std::nullopt},
        {R"({"kind":"source","documentId":"s"})", source("s", 1)},
        {R"({"kind":"source"})", std::nullopt},
        {R"({"kind":"source","documentId":"s","sourcePage":0})", source("s", 1)},
        {R"({"kind":"source","documentId":"s","sourcePage":-4})", source("s", 1)},
        {R"({"kind":"source","documentId":"s","sourcePage":123456})", source("s", 99999)},
        {R"({"kind":"source","documentId":"s","sourcePage":2.7})", source("s", 2)},
        {R"({"kind":"source","documentId":"s","sourcePage":1e300})", source("s", 99999)},
        {R"({"kind":"source","documentId":"s","sourcePage":3,"sourceQuote":"q","sourceId":"x"})", source("s", 3, "q", "x")},
        {R"({"kind":"review","documentId":"ignored"})", kReview},
        {R"({"kind":"library"})", kLibrary},
        {R"({"kind":"log","sourcePage":5})", kLog},
        {R"({"kind":"Preview","documentId":"d"})", std::nullopt},
        {R"({"kind":"unknown"})", std::nullopt},
        {R"({"kind":1})", std::nullopt},
        {R"({})", std::nullopt},
        {R"("preview")", std::nullopt},
        {R"(["preview"])", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<PanelTab> tab = PanelTab::fromJson(Json::parse(c.json));
        ASSERT_EQ(tab.has_value(), c.expected.has_value());
        if (tab) {
            EXPECT_EQ(tab->kind, c.expected->kind);
            EXPECT_EQ(tab->documentId, c.expected->documentId);
            EXPECT_EQ(tab->sourcePage, c.expected->sourcePage);
            EXPECT_EQ(tab->sourceQuote, c.expected->sourceQuote);
            EXPECT_EQ(tab->sourceId, c.expected->sourceId);
        }
    }
}

TEST(PanelTabJson, AValueOfTheWrongTypeFailsTheRead)
{
    for (const char* json : {R"({"kind":"preview","documentId":5})", R"({"kind":"review","documentId":true})",
                             R"({"kind":"source","documentId":"s","sourcePage":"3"})",
                             R"({"kind":"source","documentId":"s","sourceQuote":1})",
                             R"({"kind":"source","documentId":"s","sourceId":[]})"})
        EXPECT_THROW(PanelTab::fromJson(Json::parse(json)), JsonError) << json;
}

TEST(PanelTabJson, WritesOnlyTheKeysItsKindUses)
{
    EXPECT_EQ(kLibrary.toJson().dump(), R"({"kind":"library"})");
    EXPECT_EQ(preview("d").toJson().dump(), R"({"kind":"preview","documentId":"d"})");
    EXPECT_EQ(source("s", 4).toJson().dump(), R"({"kind":"source","documentId":"s","sourcePage":4})");
    EXPECT_EQ(source("s", 4, "q", "x").toJson().dump(),
              R"({"kind":"source","documentId":"s","sourcePage":4,"sourceId":"x","sourceQuote":"q"})");
    const PanelTab odd{PanelTabKind::review, std::nullopt, 9, QStringLiteral("q"), QStringLiteral("x")};
    EXPECT_EQ(odd.toJson().dump(), R"({"kind":"review"})");
}

TEST(PanelTabValue, EqualityIgnoresPageAndQuote)
{
    EXPECT_EQ(source("s", 3, "a"), source("s", 7, "b"));
    EXPECT_EQ(qHash(source("s", 3, "a")), qHash(source("s", 7, "b")));
    EXPECT_NE(source("s", 3, "", "x"), source("s", 3, "", "y"));
    EXPECT_NE(preview("d"), source("d", 1));
    EXPECT_NE(preview("d"), preview("e"));
    EXPECT_EQ(kReview, PanelTab::ofKind(PanelTabKind::review));
    EXPECT_EQ(preview("d").toString(), QStringLiteral("preview:d"));
    EXPECT_EQ(kLog.toString(), QStringLiteral("log"));
    EXPECT_EQ(toString(PanelTabKind::source), QStringLiteral("PanelTabKind.source"));
}

TEST(PanelTabRules, OpeningReplacesInPlaceOrAppendsAndFocuses)
{
    const auto t = thread({preview("d1"), source("s", 3, "old"), kLibrary}, preview("d1"), QStringLiteral("d1"));
    const auto reopened = PanelTabs::opening(t, source("s", 7, "new"));
    ASSERT_EQ(reopened->tabs().size(), 3);
    EXPECT_EQ(reopened->tabs()[1].sourcePage, 7);
    EXPECT_EQ(reopened->tabs()[1].sourceQuote, QStringLiteral("new"));
    EXPECT_EQ(reopened->activeTab()->sourcePage, 7);
    EXPECT_EQ(reopened->documentId(), QStringLiteral("d1")) << "a source tab does not rebind the thread";

    const auto second = PanelTabs::opening(t, preview("d2"));
    EXPECT_EQ(second->tabs().size(), 4);
    EXPECT_EQ(second->tabs().back(), preview("d2"));
    EXPECT_EQ(second->activeTab(), preview("d2"));
    EXPECT_EQ(second->documentId(), QStringLiteral("d2"));

    EXPECT_EQ(PanelTabs::opening(t, preview("d1")), t) << "nothing changes: the same thread";
    EXPECT_EQ(t->tabs().size(), 3) << "the rules never change the given thread";
}

TEST(PanelTabRules, ClosingActivatesTheNeighbour)
{
    const PanelTab a = preview("a"), b = kLibrary, c = kLog;
    struct Case {
        const char* name;
        PanelTab active;
        PanelTab closed;
        std::optional<PanelTab> expectedActive;
    };
    const Case cases[] = {
        {"last active", c, c, b},
        {"first active", a, a, b},
        {"middle active", b, b, a},
        {"other than active", c, a, c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto closed = PanelTabs::closing(thread({a, b, c}, k.active, QStringLiteral("a")), k.closed);
        EXPECT_EQ(closed->tabs().size(), 2);
        EXPECT_EQ(closed->activeTab(), k.expectedActive);
        EXPECT_EQ(closed->documentId(), QStringLiteral("a"));
    }

    const auto only = PanelTabs::closing(thread({a}, a, QStringLiteral("a")), a);
    EXPECT_TRUE(only->tabs().isEmpty());
    EXPECT_FALSE(only->activeTab().has_value());
    EXPECT_EQ(only->documentId(), QStringLiteral("a"));

    const auto toLibrary = PanelTabs::closing(thread({kLibrary, preview("x")}, preview("x"), QStringLiteral("x")), preview("x"));
    EXPECT_EQ(toLibrary->activeTab(), kLibrary);
    EXPECT_EQ(toLibrary->documentId(), QStringLiteral("x"));

    const auto toPreview = PanelTabs::closing(thread({preview("y"), kLog}, kLog, QStringLiteral("x")), kLog);
    EXPECT_EQ(toPreview->documentId(), QStringLiteral("y")) << "a preview neighbour rebinds the thread";

    const auto t = thread({a}, a, QStringLiteral("a"));
    EXPECT_EQ(PanelTabs::closing(t, kReview), t);
}

TEST(PanelTabRules, ActivatingOnlyOpenTabs)
{
    const auto t = thread({preview("a"), source("s", 2)}, preview("a"), QStringLiteral("a"));
    EXPECT_EQ(PanelTabs::activating(t, kLog), t);
    const auto activated = PanelTabs::activating(t, source("s", 9));
    EXPECT_EQ(activated->activeTab()->sourcePage, 9) << "the given tab becomes active";
    EXPECT_EQ(activated->tabs()[1].sourcePage, 2);
    const auto focused = PanelTabs::focusing(t, preview("elsewhere"));
    EXPECT_EQ(focused->documentId(), QStringLiteral("elsewhere"));
    EXPECT_EQ(focused->tabs().size(), 2);
}

TEST(PanelTabRules, ForgettingADocument)
{
    const auto t = thread({preview("d"), source("d", 1), kLibrary}, preview("d"), QStringLiteral("d"));
    const auto forgot = PanelTabs::forgetting(t, QStringLiteral("d"));
    EXPECT_EQ(forgot->tabs(), (QList<PanelTab>{source("d", 1), kLibrary})) << "source tabs never match";
    EXPECT_FALSE(forgot->activeTab().has_value()) << "no neighbour is chosen";
    EXPECT_FALSE(forgot->documentId().has_value());

    const auto bound = thread({kLibrary}, kLibrary, QStringLiteral("d"));
    const auto unbound = PanelTabs::forgetting(bound, QStringLiteral("d"));
    EXPECT_EQ(unbound->activeTab(), kLibrary);
    EXPECT_FALSE(unbound->documentId().has_value());

    EXPECT_EQ(PanelTabs::forgetting(bound, QStringLiteral("other")), bound);
}

} // namespace
} // namespace quillory::testing
