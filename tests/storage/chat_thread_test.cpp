/*
 * Pins down how chat threads and projects are written to JSON and read back, how a thread is
 * copied with changes, and how a title is made from a prompt. Reading follows one line throughout:
 * a missing value or an unusable time gets a fallback, while a missing id or a value of the wrong
 * type throws. Expectations compare dumped text where key order matters as well as the values.
 */
#include "features/workspace/chat_thread.h"
#include "features/workspace/project.h"

#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

TEST(ChatThreadJson, WritesItsKeysInOrderAndReadsThemBack)
{
    // The two times lie one microsecond apart, so a format that cut them to milliseconds would
    // make them equal and be noticed.
    const ChatThread t(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("Bozza"),
                       DateTime::fromMicros(1'700'000'000'000'000), DateTime::fromMicros(1'700'000'000'000'001),
                       QStringLiteral("d"), {PanelTab::preview(QStringLiteral("d")), PanelTab::ofKind(PanelTabKind::log)},
                       PanelTab::preview(QStringLiteral("d")));
    const Json j = t.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    // The order is that of writing, not of the alphabet, which would put activeTab first.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "projectId", "title", "createdAt", "updatedAt", "documentId", "tabs", "activeTab"}));
    EXPECT_EQ(j["updatedAt"], DateTime::fromMicros(1'700'000'000'000'001).toIso8601().toStdString());

    const ChatThreadPtr back = ChatThread::fromJson(j);
    EXPECT_EQ(back->toJson().dump(), j.dump());

    // Without a document or an active tab the keys are left out and not written as null, while an
    // empty tab list is still written.
    const ChatThread bare(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("x"), DateTime(), DateTime());
    EXPECT_FALSE(bare.toJson().contains("documentId"));
    EXPECT_FALSE(bare.toJson().contains("activeTab"));
    EXPECT_EQ(bare.toJson()["tabs"], Json::array());
}

TEST(ChatThreadJson, FallsBackForMissingOrUnusableValues)
{
    // A fixed clock makes "the time of reading" a value that can be compared; it is in force until
    // the end of the test.
    ManualClock clock(1'690'000'000'000'000);
    ScopedClock scoped(clock);
    const ChatThreadPtr a = ChatThread::fromJson(Json::parse(R"({"id":"t","projectId":"p","createdAt":"2024-03-01T09:30:00.000"})"));
    EXPECT_EQ(a->title(), QStringLiteral("New chat"));
    EXPECT_EQ(a->updatedAt(), a->createdAt()) << "no updatedAt: its createdAt";
    EXPECT_EQ(a->createdAt().toIso8601(), QStringLiteral("2024-03-01T09:30:00.000"));

    // Two fallbacks in a row: "yesterday" becomes the clock's time, and "never" then takes over
    // that createdAt. The unknown tab kind leaves the thread without an active tab instead of
    // refusing it.
    const ChatThreadPtr b = ChatThread::fromJson(Json::parse(
        R"({"id":"t","projectId":"p","createdAt":"yesterday","updatedAt":"never","tabs":[{"kind":"preview"},{"kind":"log"}],"activeTab":{"kind":"what"}})"));
    EXPECT_EQ(b->createdAt().microsSinceEpoch(), 1'690'000'000'000'000) << "an unparsable time is the time of reading";
    EXPECT_EQ(b->updatedAt(), b->createdAt());
    EXPECT_EQ(b->tabs(), QList<PanelTab>{PanelTab::ofKind(PanelTabKind::log)}) << "a preview tab without document is dropped";
    EXPECT_FALSE(b->activeTab().has_value());
}

TEST(ChatThreadJson, RefusesShapesItCannotRead)
{
    // The line runs between bad text and a bad type: createdAt "yesterday" gets a fallback, but
    // createdAt 5 throws. Optional keys are held to this too, and a list in place of the object is
    // refused.
    for (const char* json : {R"({"projectId":"p"})", R"({"id":"t"})", R"({"id":1,"projectId":"p"})",
                             R"({"id":"t","projectId":"p","title":3})", R"({"id":"t","projectId":"p","createdAt":5})",
                             R"({"id":"t","projectId":"p","documentId":{}})", R"({"id":"t","projectId":"p","tabs":"x"})",
                             R"([1])"})
        EXPECT_THROW(ChatThread::fromJson(Json::parse(json)), JsonError) << json;
}

TEST(ChatThreadValue, CopyWithChangesOnlyWhatItIsGiven)
{
    const auto t = std::make_shared<const ChatThread>(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("a"),
                                                      DateTime::fromMicros(1), DateTime::fromMicros(2), QStringLiteral("d"),
                                                      QList<PanelTab>{}, PanelTab::ofKind(PanelTabKind::log));
    ChatThreadChanges clear;
    // These two changes are functions, so that "leave it" (no function) differs from "clear it" (a
    // function returning an empty optional). With a plain optional, the two would look the same.
    clear.documentId = [] { return std::optional<QString>(); };
    clear.activeTab = [] { return std::optional<PanelTab>(); };
    const ChatThreadPtr cleared = t->copyWith(clear);
    EXPECT_FALSE(cleared->documentId().has_value());
    EXPECT_FALSE(cleared->activeTab().has_value());
    EXPECT_EQ(cleared->title(), QStringLiteral("a"));
    // Copying does not move updatedAt by itself; a caller who wants a new time has to give it.
    EXPECT_EQ(cleared->updatedAt(), DateTime::fromMicros(2));

    ChatThreadChanges rename;
    rename.title = QStringLiteral("b");
    const ChatThreadPtr renamed = t->copyWith(rename);
    EXPECT_EQ(renamed->title(), QStringLiteral("b"));
    EXPECT_EQ(renamed->documentId(), QStringLiteral("d"));
    EXPECT_EQ(renamed->activeTab(), PanelTab::ofKind(PanelTabKind::log));
    EXPECT_NE(renamed.get(), t.get());
}

TEST(TitleFromPrompt, TakesSevenWordsOfTheFirstLine)
{
    struct Case {
        const char* prompt;
        std::optional<QString> title;
    };
    // The first prompt has twelve words on its first line and is cut after the seventh, with an
    // ellipsis; one of exactly seven gets none. Empty lines at the start are skipped and runs of
    // blanks become one. The capital of "ß" is two letters, so "ßtraße" grows to "SStraße", and
    // the first letter cannot be replaced one for one.
    const Case cases[] = {
        {"  redigi un contratto di locazione per uso ufficio con durata sei anni\nsecond line", QString::fromUtf8("Redigi un contratto di locazione per uso…")},
        {"uno due tre quattro cinque sei sette", QStringLiteral("Uno due tre quattro cinque sei sette")},
        {"\n\n  hello   world \t again\nmore words here", QStringLiteral("Hello world again")},
        {"   \n\t ", std::nullopt},
        {"", std::nullopt},
        {"ßtraße", QStringLiteral("SStraße")},
        {"éclair", QStringLiteral("Éclair")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titleFromPrompt(QString::fromUtf8(c.prompt)), c.title) << c.prompt;
}

TEST(ProjectJson, ReadsWithDefaultsAndRefusesWrongTypes)
{
    const ProjectPtr p = Project::fromJson(Json::parse(R"({"id":"p"})"));
    // The default colour 4283071743 is 0xFF4A7CFF. It does not fit a signed 32-bit number, so it
    // has to be read and written as unsigned.
    EXPECT_EQ(p->toJson().dump(), R"({"id":"p","name":"Progetto senza nome","description":"","color":4283071743})");
    EXPECT_EQ(Project::fromJson(Json::parse(R"({"id":"p","name":"A","description":"B","color":4279286145})"))->color(), 0xFF10B981u);
    // A colour has to be a JSON integer: the text form is refused, and so is 1.0, although its
    // value is whole.
    for (const char* json : {R"({})", R"({"id":3})", R"({"id":"p","name":1})", R"({"id":"p","description":false})",
                             R"({"id":"p","color":"#4A7CFF"})", R"({"id":"p","color":1.0})"})
        EXPECT_THROW(Project::fromJson(Json::parse(json)), JsonError) << json;
}

} // namespace
} // namespace quillory::testing
