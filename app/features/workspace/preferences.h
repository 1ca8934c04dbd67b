#pragma once

// What outlasts a run of the application: the payload of preferences.json.
// Every field has its default, which a missing or unusable stored value
// leaves in place; keys the file holds beyond these are not kept.
//
//   Preferences preferences = Preferences::fromJson(*store->readPreferences());
//   store->writePreferences(preferences.toJson());

#include "core/json/json.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace quillory {

// The theme choice; system follows the operating system.
enum class ThemeMode { system, light, dark };

// "system", "light", "dark".
QString themeModeName(ThemeMode mode);
// The mode whose name equals `name` exactly, else none.
std::optional<ThemeMode> themeModeFromName(QStringView name);

// Whether a stored value is read back or only written.
enum class PreferenceRead { fromFile, never };

// Every stored preference, in the file's order: its type, its name (the
// member's and the file's key), its default and whether it is read back.
// The members, their defaults, the reader and the writer all come from this
// one list, so a preference cannot be declared and left unstored.
#define QUILLORY_PREFERENCES(FIELD)                                                                                   \
    FIELD(ThemeMode, themeMode, ThemeMode::system, PreferenceRead::fromFile)                                          \
    /* Always Italian: written to the file, never read back from it. */                                              \
    FIELD(QString, locale, QStringLiteral("it"), PreferenceRead::never)

struct Preferences {
#define QUILLORY_PREFERENCE_MEMBER(type, name, fallback, read) type name = fallback;
    QUILLORY_PREFERENCES(QUILLORY_PREFERENCE_MEMBER)
#undef QUILLORY_PREFERENCE_MEMBER

    // Each stored field with its key and whether it is read, in the file's
    // order: visit(key, field, read).
    template<typename Self, typename Visit>
    static void forEachField(Self& self, Visit&& visit)
    {
#define QUILLORY_PREFERENCE_VISIT(type, name, fallback, read) visit(std::string_view(#name), self.name, read);
        QUILLORY_PREFERENCES(QUILLORY_PREFERENCE_VISIT)
#undef QUILLORY_PREFERENCE_VISIT
    }

    // The fields from a payload (the store's envelope key "version" among
    // those it does not know).
    static Preferences fromJson(const Json& payload);
    Json toJson() const;

    bool operator==(const Preferences&) const = default;
};

} // namespace quillory
