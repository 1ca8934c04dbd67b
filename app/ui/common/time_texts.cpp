#include "ui/common/time_texts.h"

#include "l10n/app_localizations.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace quillory {

namespace {

constexpr std::int64_t microsPerMinute = 60'000'000;
constexpr std::int64_t minutesPerHour = 60;
constexpr std::int64_t minutesPerDay = 24 * 60;

QDateTime local(const DateTime& time)
{
    return time.toLocal().toQDateTime();
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString monthAbbreviation(const AppLocalizations& l10n, int month)
{
    const QStringList names = l10n.monthAbbreviations().split(QLatin1Char(' '));
    return month >= 1 && month <= names.size() ? names[month - 1] : QString();
}

QString dateWithYear(const AppLocalizations& l10n, const QDate& date)
{
    return l10n.dayAndMonth(date.day(), monthAbbreviation(l10n, date.month())) + QLatin1Char(' ') +
           QString::number(date.year());
}

} // namespace

QString clockTime(const DateTime& time)
{
    const QTime t = local(time).time();
    return twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute());
}

QString clockSeconds(const DateTime& time)
{
    return clockTime(time) + QLatin1Char(':') + twoDigits(local(time).time().second());
}

QString shortDate(const AppLocalizations& l10n, const DateTime& time, const DateTime& now)
{
    const QDate date = local(time).date();
    if (date.year() == local(now).date().year())
        return l10n.dayAndMonth(date.day(), monthAbbreviation(l10n, date.month()));
    return dateWithYear(l10n, date);
}

QString fullStamp(const AppLocalizations& l10n, const DateTime& time)
{
    return dateWithYear(l10n, local(time).date()) + QStringLiteral(", ") + clockSeconds(time);
}

QString shortStamp(const AppLocalizations& l10n, const DateTime& time, const DateTime& now)
{
    // Calendar dates, not 24-hour steps: a 23-hour day of a clock change
    // still ends at midnight.
    const qint64 days = local(time).date().daysTo(local(now).date());
    if (days == 0)
        return clockTime(time);
    if (days == 1)
        return l10n.yesterdayAt(clockTime(time));
    return shortDate(l10n, time, now) + QStringLiteral(", ") + clockTime(time);
}

QString relativeTime(const AppLocalizations& l10n, const DateTime& time, const DateTime& now)
{
    // Whole minutes, hours and days of elapsed time, cut toward zero.
    const std::int64_t minutes = (now.microsSinceEpoch() - time.microsSinceEpoch()) / microsPerMinute;
    if (minutes < 1)
        return l10n.justNow();
    if (minutes < minutesPerHour)
        return l10n.minutesAgo(minutes);
    if (minutes < minutesPerDay)
        return l10n.hoursAgo(minutes / minutesPerHour);
    const std::int64_t days = minutes / minutesPerDay;
    if (days > 6)
        return shortDate(l10n, time, now);
    return l10n.daysAgo(days);
}

QString elapsedLabel(std::int64_t seconds)
{
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" s");
    return QString::number(seconds / 60) + QStringLiteral(" min ") + QString::number(seconds % 60) + QStringLiteral(" s");
}

} // namespace quillory
