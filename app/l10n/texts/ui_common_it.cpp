#include "l10n/app_localizations.h"
#include "l10n/plural.h"

namespace quillory {

#define TEXT(name, value) \
    QString AppLocalizationsIt::name() const { return QStringLiteral(value); }

// common controls, time texts and web links

TEXT(promptSave, "Salva")
TEXT(justNow, "adesso")
TEXT(monthAbbreviations, "gen feb mar apr mag giu lug ago set ott nov dic")
TEXT(openLinkFailed, "Impossibile aprire il collegamento. Riprova dal navigatore.")

#undef TEXT

QString AppLocalizationsIt::templatePageCount(int pages) const
{
    return plural(pages, QStringLiteral("1 pagina"), QString::number(pages) + QStringLiteral(" pagine"));
}

QString AppLocalizationsIt::minutesAgo(long long minutes) const
{
    return QString::number(minutes) + QStringLiteral(" min fa");
}

QString AppLocalizationsIt::hoursAgo(long long hours) const
{
    return QString::number(hours) + QStringLiteral(" h fa");
}

QString AppLocalizationsIt::daysAgo(long long days) const
{
    return plural(days, QStringLiteral("ieri"), QString::number(days) + QStringLiteral(" giorni fa"));
}

QString AppLocalizationsIt::yesterdayAt(const QString& clock) const
{
    return QStringLiteral("ieri ") + clock;
}

QString AppLocalizationsIt::dayAndMonth(int day, const QString& month) const
{
    return QString::number(day) + QLatin1Char(' ') + month;
}

} // namespace quillory
