#include "ui/settings/theme_choice.h"

#include "l10n/app_localizations.h"
#include "ui/common/shell_icons.h"

#include <algorithm>
#include <iterator>

namespace quillory {

namespace {

// Each segment names its mode; the segments stand in the order listed here,
// and a mode is found by its row, never by its place.
struct Segment {
    ThemeMode mode;
    QString (*label)(const AppLocalizations&);
    char32_t glyph;
    const char* name;
};

constexpr Segment kSegments[] = {
    {ThemeMode::system, [](const AppLocalizations& l10n) { return l10n.themeSystem(); }, shell_icons::monitor,
     "ThemeSystem"},
    {ThemeMode::light, [](const AppLocalizations& l10n) { return l10n.themeLight(); }, shell_icons::sun, "ThemeLight"},
    {ThemeMode::dark, [](const AppLocalizations& l10n) { return l10n.themeDark(); }, shell_icons::moon, "ThemeDark"},
};

QList<SegmentChoice::Option> options(const AppLocalizations& l10n)
{
    QList<SegmentChoice::Option> all;
    for (const Segment& segment : kSegments)
        all.append({segment.label(l10n), segment.glyph, segment.name});
    return all;
}

} // namespace

ThemeChoice::ThemeChoice(const AppLocalizations& l10n, std::function<void(ThemeMode)> choose, QWidget* parent)
    : SegmentChoice(options(l10n), {}, parent)
{
    if (choose)
        setChoose([choose = std::move(choose)](int index) { choose(kSegments[index].mode); });
}

int ThemeChoice::indexOf(ThemeMode mode)
{
    const auto* found = std::ranges::find(kSegments, mode, &Segment::mode);
    return found == std::end(kSegments) ? -1 : int(found - std::begin(kSegments));
}

ThemeMode ThemeChoice::mode() const { return kSegments[current()].mode; }

} // namespace quillory
