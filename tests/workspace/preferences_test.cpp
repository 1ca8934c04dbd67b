#include "features/workspace/preferences.h"
#include "features/workspace/ui_state.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace quillory::testing {
namespace {

// A value of the field's type that differs from `value`.
template<typename Field>
Field otherThan(const Field& value)
{
    if constexpr (std::is_same_v<Field, ThemeMode>)
        return value == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark;
    else if constexpr (std::is_same_v<Field, bool>)
        return !value;
    else if constexpr (std::is_same_v<Field, QString>)
        return value + QStringLiteral("-altro");
    else
        static_assert(sizeof(Field) == 0, "give otherThan a value for this preference's type");
}

std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    return keys;
}

std::vector<std::string> listedKeys()
{
    std::vector<std::string> keys;
    Preferences defaults;
    Preferences::forEachField(defaults, [&](std::string_view key, auto&, PreferenceRead) { keys.emplace_back(key); });
    return keys;
}

// Every field set away from its default comes back from the file as it was
// written; one that is only written comes back as its default.
TEST(PreferencesJson, EveryFieldWithAValueOtherThanItsDefaultSurvivesARoundTrip)
{
    const Json defaults = Preferences{}.toJson();
    Preferences changed;
    Preferences::forEachField(changed, [](std::string_view, auto& field, PreferenceRead) { field = otherThan(field); });

    const Json written = changed.toJson();
    EXPECT_EQ(keysOf(written), listedKeys()) << "every field is written, under its own key, and nothing else";
    const Preferences read = Preferences::fromJson(written);
    const Json readBack = read.toJson();
    Preferences::forEachField(changed, [&](std::string_view name, auto&, PreferenceRead how) {
        const std::string key(name);
        SCOPED_TRACE(key);
        EXPECT_NE(written.at(key), defaults.at(key)) << "the changed value is written";
        EXPECT_EQ(readBack.at(key), how == PreferenceRead::never ? defaults.at(key) : written.at(key));
    });
    EXPECT_EQ(Preferences::fromJson(readBack), read) << "a second round changed it";
}

// The file's keys, in the order they are written.
TEST(PreferencesJson, TheFileIsWrittenWithItsKeysInOrder)
{
    EXPECT_EQ(keysOf(Preferences{}.toJson()), (std::vector<std::string>{"themeMode", "locale"}));
    const Json written = Preferences{.themeMode = ThemeMode::dark}.toJson();
    EXPECT_EQ(written.at("themeMode"), "dark");
    EXPECT_EQ(written.at("locale"), "it");
}

// Stored forms that must still load: old files with the envelope's version,
// missing keys, keys in another order or unknown, values of another type or
// an unknown name. Each bad value reads as its default, and what is written
// back holds the list's keys only.
TEST(PreferencesJson, StoredFormsLoadWithEachBadValueReplacedByItsDefault)
{
    struct Case {
        const char* what;
        const char* stored;
        Preferences read;
    };
    const Case cases[] = {
        {"nothing stored", "{}", {}},
        {"as written, with the envelope's version", R"({"version":1,"themeMode":"dark","locale":"it"})",
         {.themeMode = ThemeMode::dark}},
        {"light", R"({"themeMode":"light"})", {.themeMode = ThemeMode::light}},
        {"system", R"({"themeMode":"system"})", {.themeMode = ThemeMode::system}},
        {"keys in another order", R"({"locale":"it","themeMode":"dark"})", {.themeMode = ThemeMode::dark}},
        {"unknown keys are not kept", R"({"version":1,"fontSize":14,"themeMode":"light","extra":{"a":[1]}})",
         {.themeMode = ThemeMode::light}},
        {"another language is not read", R"({"themeMode":"dark","locale":"en"})", {.themeMode = ThemeMode::dark}},
        {"a language of another type", R"({"themeMode":"light","locale":7})", {.themeMode = ThemeMode::light}},
        {"a name with other capitals", R"({"themeMode":"Dark"})", {}},
        {"a number", R"({"themeMode":3})", {}},
        {"null", R"({"themeMode":null})", {}},
        {"a boolean", R"({"themeMode":true})", {}},
        {"a list", R"({"themeMode":["dark"]})", {}},
        {"not an object", R"(["dark"])", {}},
        {"null for the whole file", "null", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Preferences read = Preferences::fromJson(json::parse(c.stored));
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(read.locale, QStringLiteral("it"));
        const Json written = read.toJson();
        EXPECT_EQ(keysOf(written), listedKeys()) << "the version and unknown keys are left out";
        EXPECT_EQ(json::dump(written), json::dump(c.read.toJson()));
        EXPECT_EQ(Preferences::fromJson(written), read) << "a second round changed it";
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
