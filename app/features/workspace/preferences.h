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

namespace quillory {

// The theme choice; system follows the operating system.
enum class ThemeMode { system, light, dark };

// "system", "light", "dark".
QString themeModeName(ThemeMode mode);
// The mode whose name equals `name` exactly, else none.
std::optional<ThemeMode> themeModeFromName(QStringView name);

struct Preferences {
    ThemeMode themeMode = ThemeMode::system;
    // Always Italian: written to the file, never read back from it.
    QString locale = QStringLiteral("it");

    // Each stored field with its key, in the file's order. Reading and
    // writing both walk this one list, so a field is read under the key it
    // is written with.
    template<typename Self, typename Visit>
    static void forEachField(Self& self, Visit&& visit)
    {
        visit("themeMode", self.themeMode);
        visit("locale", self.locale);
    }

    // The fields from a payload (the store's envelope key "version" among
    // those it does not know).
    static Preferences fromJson(const Json& payload);
    Json toJson() const;
};

} // namespace quillory
