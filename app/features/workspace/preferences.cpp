#include "features/workspace/preferences.h"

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

} // namespace

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromName(QStringView name)
{
    for (ThemeMode mode : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
        if (name == themeModeName(mode))
            return mode;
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
