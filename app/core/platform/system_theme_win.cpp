#include "core/platform/system_theme.h"

#include <QSettings>

namespace quillory {

bool systemPrefersDark()
{
    // Apps follow "AppsUseLightTheme"; a missing value means light.
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    return personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
}

} // namespace quillory
