#pragma once

// The small texts of time the interface shows: relative times in lists,
// message stamps, log clocks and elapsed durations. Pure functions of their
// arguments; callers pass the current local time as `now`. Calendar parts are
// read in local time.
//
//   relativeTime(l10n, thread->updatedAt(), DateTime::now())   // "5 min fa"
//   shortStamp(l10n, message.at, DateTime::now())              // "ieri 23:59"

#include "core/time/date_time.h"

#include <QString>

#include <cstdint>

namespace quillory {

class AppLocalizations;

// "adesso" under a minute (and for any future time), "12 min fa", "3 h fa",
// "ieri" or "3 giorni fa" up to 6 days (elapsed time, not calendar days),
// then the short date.
QString relativeTime(const AppLocalizations& l10n, const DateTime& time, const DateTime& now);
// "5 gen" ("Jan 5"), with the year after a blank when it is not now's year.
QString shortDate(const AppLocalizations& l10n, const DateTime& time, const DateTime& now);
// By calendar days between the two dates: today the clock time, yesterday
// "ieri " and the clock time, any other day the short date, ", " and the clock time.
QString shortStamp(const AppLocalizations& l10n, const DateTime& time, const DateTime& now);
// "5 gen 2025, 14:03:22" ("Jan 5 2025, 14:03:22").
QString fullStamp(const AppLocalizations& l10n, const DateTime& time);
// "09:05".
QString clockTime(const DateTime& time);
// "09:05:07".
QString clockSeconds(const DateTime& time);
// "42 s" under a minute, else "3 min 7 s"; no hours ("120 min 0 s").
QString elapsedLabel(std::int64_t seconds);

} // namespace quillory
