#include "features/workspace/preferences.h"
#include "features/workspace/ui_state.h"

#include <gtest/gtest.h>

namespace quillory::testing {
namespace {

// What a stored payload reads as, and what writing that back gives: the
// file's own keys in their order, each bad value replaced by its default,
// the envelope's version and every unknown key left out.
TEST(PreferencesJson, AStoredPayloadReadsAndWritesBackAsTheFileExpects)
{
    struct Case {
        const char* what;
        const char* stored;
        ThemeMode themeMode;
        const char* written;
    };
    const Case cases[] = {
        {"nothing stored", "{}", ThemeMode::system, R"({"themeMode":"system","locale":"it"})"},
        {"as written", R"({"version":1,"themeMode":"dark","locale":"it"})", ThemeMode::dark,
         R"({"themeMode":"dark","locale":"it"})"},
        {"light", R"({"themeMode":"light"})", ThemeMode::light, R"({"themeMode":"light","locale":"it"})"},
        {"system", R"({"themeMode":"system"})", ThemeMode::system, R"({"themeMode":"system","locale":"it"})"},
        {"keys in another order", R"({"locale":"it","themeMode":"dark"})", ThemeMode::dark,
         R"({"themeMode":"dark","locale":"it"})"},
        {"unknown keys are not kept", R"({"version":1,"fontSize":14,"themeMode":"light","extra":{"a":[1]}})",
         ThemeMode::light, R"({"themeMode":"light","locale":"it"})"},
        {"another language is not read", R"({"themeMode":"dark","locale":"en"})", ThemeMode::dark,
         R"({"themeMode":"dark","locale":"it"})"},
        {"a name with other capitals", R"({"themeMode":"Dark"})", ThemeMode::system,
         R"({"themeMode":"system","locale":"it"})"},
        {"a number", R"({"themeMode":3})", ThemeMode::system, R"({"themeMode":"system","locale":"it"})"},
        {"null", R"({"themeMode":null})", ThemeMode::system, R"({"themeMode":"system","locale":"it"})"},
        {"a boolean", R"({"themeMode":true})", ThemeMode::system, R"({"themeMode":"system","locale":"it"})"},
        {"a list", R"({"themeMode":["dark"]})", ThemeMode::system, R"({"themeMode":"system","locale":"it"})"},
        {"not an object", R"(["dark"])", ThemeMode::system, R"({"themeMode":"system","locale":"it"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Preferences read = Preferences::fromJson(json::parse(c.stored));
        EXPECT_EQ(read.themeMode, c.themeMode);
        EXPECT_EQ(read.locale, QStringLiteral("it"));
        EXPECT_EQ(json::dump(read.toJson()), c.written);
        EXPECT_EQ(json::dump(Preferences::fromJson(read.toJson()).toJson()), c.written) << "a second round changed it";
    }
}

TEST(PreferencesJson, EveryThemeModeIsWrittenByTheNameItIsReadBy)
{
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(themeModeName(mode).toStdString());
        EXPECT_EQ(themeModeFromName(themeModeName(mode)), mode);
        EXPECT_EQ(Preferences::fromJson(Preferences{.themeMode = mode}.toJson()).themeMode, mode);
    }
    EXPECT_EQ(themeModeFromName(u"SYSTEM"), std::nullopt);
    EXPECT_EQ(themeModeFromName(u""), std::nullopt);
}

// New preferences replace the old ones in the view state, but never the language.
TEST(PreferencesJson, TheViewStateTakesNewPreferencesButKeepsItsLocale)
{
    const UiStatePtr next =
        UiState().copyWith({.preferences = Preferences{.themeMode = ThemeMode::dark, .locale = QStringLiteral("en")}});
    EXPECT_EQ(next->preferences().themeMode, ThemeMode::dark);
    EXPECT_EQ(next->preferences().locale, QStringLiteral("it"));
    EXPECT_EQ(next->copyWith({.panelOpen = false})->preferences().themeMode, ThemeMode::dark)
        << "another change keeps them";
}

} // namespace
} // namespace quillory::testing
