#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsEn::name() const { return QStringLiteral(value); }

// common controls, time texts and web links

TEXT(promptSave, "Save")
TEXT(justNow, "just now")
TEXT(monthAbbreviations, "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec")
TEXT(openLinkFailed, "Unable to open this link. Try again in your browser.")

#undef TEXT

QString AppLocalizationsEn::templatePageCount(int pages) const
{
    return plural(pages, QStringLiteral("1 page"), QString::number(pages) + QStringLiteral(" pages"));
}

QString AppLocalizationsEn::minutesAgo(long long minutes) const
{
    return QString::number(minutes) + QStringLiteral(" min ago");
}

QString AppLocalizationsEn::hoursAgo(long long hours) const
{
    return QString::number(hours) + QStringLiteral(" h ago");
}

QString AppLocalizationsEn::daysAgo(long long days) const
{
    return plural(days, QStringLiteral("yesterday"), QString::number(days) + QStringLiteral(" days ago"));
}

QString AppLocalizationsEn::yesterdayAt(const QString& clock) const
{
    return QStringLiteral("Yesterday ") + clock;
}

QString AppLocalizationsEn::dayAndMonth(int day, const QString& month) const
{
    return month + QLatin1Char(' ') + QString::number(day);
}

} // namespace quillory
