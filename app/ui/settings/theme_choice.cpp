#include "ui/settings/theme_choice.h"

#include "l10n/app_localizations.h"
#include "ui/shell/shell_icons.h"

namespace quillory {

ThemeChoice::ThemeChoice(const AppLocalizations& l10n, std::function<void(ThemeMode)> choose, QWidget* parent)
    : SegmentChoice({{l10n.themeSystem(), shell_icons::monitor, "ThemeSystem"},
                     {l10n.themeLight(), shell_icons::sun, "ThemeLight"},
                     {l10n.themeDark(), shell_icons::moon, "ThemeDark"}},
                    {}, parent)
{
    if (choose)
        setChoose([choose = std::move(choose)](int index) { choose(ThemeMode(index)); });
}

} // namespace quillory
