#include "features/workspace/preferences.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace quillory {

namespace {

// A stored value replaces the default only when it is one the field can
// hold; anything else (another type, an unknown name) leaves the default.
template<typename Field>
void readPreference(const Json& value, Field& field)
{
    if constexpr (std::is_same_v<Field, ThemeMode>) {
        if (value.is_string())
            field = themeModeFromName(json::toQString(value.get<std::string>())).value_or(field);
    } else if constexpr (std::is_same_v<Field, bool>) {
        if (value.is_boolean())
            field = value.get<bool>();
    } else if constexpr (std::is_same_v<Field, QString>) {
        if (value.is_string())
            field = json::toQString(value.get<std::string>());
    } else {
        static_assert(sizeof(Field) == 0, "a preference of this type has no reader yet");
    }
}

template<typename Field>
Json writtenPreference(const Field& field)
{
    if constexpr (std::is_same_v<Field, ThemeMode>)
        return json::toStd(themeModeName(field));
    else if constexpr (std::is_same_v<Field, QString>)
        return json::toStd(field);
    else
        return field;
}

// A member declared beside the list rather than in it would be neither read
// nor written: the struct must have exactly the list's fields.
struct AnyField {
    template<typename T>
    operator T() const;
};

template<typename T, typename... Fields>
constexpr std::size_t fieldCount()
{
    if constexpr (requires { T{Fields{}..., AnyField{}}; })
        return fieldCount<T, Fields..., AnyField>();
    else
        return sizeof...(Fields);
}

#define QUILLORY_PREFERENCE_ROW(type, name, fallback, read) +1
static_assert(fieldCount<Preferences>() == 0 QUILLORY_PREFERENCES(QUILLORY_PREFERENCE_ROW),
              "every preference is a row of QUILLORY_PREFERENCES");
#undef QUILLORY_PREFERENCE_ROW

// The stored name of every theme mode. Rows are found by value, so their
// order is only the order of this listing.
struct ThemeModeRow {
    ThemeMode mode;
    const char* name;
};

constexpr ThemeModeRow kThemeModeRows[] = {
    {ThemeMode::system, "system"},
    {ThemeMode::light, "light"},
    {ThemeMode::dark, "dark"},
};

// How many modes the enum has. A switch without a default: a mode added to
// the enum does not compile here (warnings are errors) until it is counted,
// and the check below then asks for its row.
constexpr std::size_t themeModeCount(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
    case ThemeMode::light:
    case ThemeMode::dark: return std::size_t(ThemeMode::dark) + 1;
    }
    return 0;
}
constexpr std::size_t kThemeModeCount = themeModeCount(ThemeMode::system);

// The row of every mode; -1 where no row names it, -2 where two do.
constexpr std::array<int, kThemeModeCount> themeModeRowIndex()
{
    std::array<int, kThemeModeCount> index{};
    index.fill(-1);
    for (int i = 0; i < int(std::size(kThemeModeRows)); ++i) {
        const std::size_t value = static_cast<std::size_t>(kThemeModeRows[i].mode);
        if (value < kThemeModeCount)
            index[value] = index[value] == -1 ? i : -2;
    }
    return index;
}

constexpr bool everyModeHasExactlyOneName(const std::array<int, kThemeModeCount>& index)
{
    if (std::size(kThemeModeRows) != kThemeModeCount)
        return false;
    for (const int row : index)
        if (row < 0)
            return false;
    return true;
}

constexpr std::array<int, kThemeModeCount> kThemeModeRowOf = themeModeRowIndex();
static_assert(everyModeHasExactlyOneName(kThemeModeRowOf), "every theme mode needs exactly one row naming it");

} // namespace

QString themeModeName(ThemeMode mode)
{
    const std::size_t index = static_cast<std::size_t>(mode);
    return index < kThemeModeRowOf.size() ? QString::fromLatin1(kThemeModeRows[std::size_t(kThemeModeRowOf[index])].name)
                                          : QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromName(QStringView name)
{
    for (const ThemeModeRow& row : kThemeModeRows)
        if (name == QLatin1String(row.name))
            return row.mode;
    return std::nullopt;
}

Preferences Preferences::fromJson(const Json& payload)
{
    Preferences preferences;
    if (!payload.is_object())
        return preferences;
    forEachField(preferences, [&payload](std::string_view key, auto& field, PreferenceRead read) {
        if (read == PreferenceRead::never)
            return;
        if (const auto it = payload.find(key); it != payload.end())
            readPreference(*it, field);
    });
    return preferences;
}

Json Preferences::toJson() const
{
    Json payload = Json::object();
    forEachField(*this, [&payload](std::string_view key, const auto& field, PreferenceRead) {
        payload[std::string(key)] = writtenPreference(field);
    });
    return payload;
}

} // namespace quillory
