#include "core/platform/system_theme.h"

#include "core/platform/apps_theme_win.h"

namespace quillory {

bool systemPrefersDark()
{
    // Apps follow "AppsUseLightTheme"; a missing value means light.
    return appsUseLightTheme() == false;
}

} // namespace quillory
