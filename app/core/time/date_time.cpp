#include "core/time/date_time.h"

#include <QTimeZone>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>

namespace quillory {

namespace {

class SystemClock final : public Clock {
public:
    std::int64_t nowMicros() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
};

const SystemClock systemClock;
std::atomic<const Clock*> installedClock{nullptr};

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

constexpr std::int64_t kEpochJulianDay = 2440588;

// What Qt makes of a local wall-clock time, in milliseconds since the epoch;
// `wall` counts seconds from 1970-01-01T00:00 on the local clock.
std::int64_t qtUtcMillis(std::int64_t wall)
{
    const std::int64_t day = floorDiv(wall, 86400);
    const int second = int(wall - day * 86400);
    return QDateTime(QDate::fromJulianDay(day + kEpochJulianDay), QTime(second / 3600, second / 60 % 60, second % 60),
                     Qt::LocalTime)
        .toMSecsSinceEpoch();
}

// The zone's offset from UTC at an instant, in milliseconds, as Qt gives it.
std::int64_t qtOffsetMillisAt(std::int64_t utcMillis)
{
    return std::int64_t(QDateTime::fromMSecsSinceEpoch(utcMillis, Qt::LocalTime).offsetFromUtc()) * 1000;
}

// The zone offsets of recently read local days, one table per thread.
// Every conversion through Qt takes the C library's process-wide zone lock,
// which serialises workers that read thousands of stored times at once. A
// day is kept only when the offset Qt gives its midnight holds from three
// hours before it to three hours after it ends, so a day with a
// daylight-saving change in it or beside it (a gap, a repeated hour) always
// goes to Qt. Days rather than hours, so that the stored times of a year of
// work are mostly found. The table is dropped when TZ changes, as Qt follows
// it.
class LocalOffsets {
public:
    std::int64_t utcMillis(std::int64_t wall)
    {
        followZone();
        const std::int64_t day = floorDiv(wall, 86400);
        Slot& slot = slots_[std::size_t(day & (kSlots - 1))];
        if (slot.known && slot.day == day)
            return wall * 1000 - slot.offsetMillis;
        const std::int64_t start = day * 86400;
        const std::int64_t offset = start * 1000 - qtUtcMillis(start);
        // No change of offset can make any time of this day repeated or
        // missing unless it falls within this margin (changes are shorter).
        constexpr std::int64_t margin = 3 * 3600;
        if (qtOffsetMillisAt((start - margin) * 1000 - offset) != offset
            || qtOffsetMillisAt((start + 86400 + margin) * 1000 - offset) != offset)
            return qtUtcMillis(wall);
        slot = {true, day, offset};
        return wall * 1000 - offset;
    }

private:
    static constexpr std::size_t kSlots = 512;
    struct Slot {
        bool known = false;
        std::int64_t day = 0;
        std::int64_t offsetMillis = 0;
    };

    void followZone()
    {
        const char* tz = std::getenv("TZ");
        const bool set = tz != nullptr;
        if (set == zoneSet_ && (!set || zone_ == tz))
            return;
        zoneSet_ = set;
        zone_ = set ? tz : "";
        slots_.fill(Slot{});
    }

    std::array<Slot, kSlots> slots_{};
    bool zoneSet_ = false;
    std::string zone_;
};

thread_local LocalOffsets localOffsets;

// Reads exactly `count` digits at `pos`; returns -1 when they are not there.
int digits(QStringView s, qsizetype& pos, int count)
{
    if (pos + count > s.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    pos += count;
    return value;
}

// The wall-clock part of an ISO 8601 text, and its zone when one is given.
struct IsoClock {
    int hour = 0, minute = 0, second = 0;
    std::int64_t fractionMicros = 0;
    bool hasZone = false;
    int offsetSeconds = 0;

    bool inRange() const
    {
        return hour <= 24 && minute <= 59 && second <= 59 && (hour < 24 || (!minute && !second && !fractionMicros));
    }

    // Milliseconds since the epoch of this clock time on `date`, fraction aside.
    std::int64_t millisOn(const QDate& date) const
    {
        if (hasZone) {
            const std::int64_t midnight = QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
            return midnight + (std::int64_t(hour) * 3600 + minute * 60 + second - offsetSeconds) * 1000;
        }
        // Local wall-clock time: the zone's offset for that moment.
        const std::int64_t wall = (date.toJulianDay() - kEpochJulianDay) * 86400 + std::int64_t(hour) * 3600
                                  + minute * 60 + second;
        return localOffsets.utcMillis(wall);
    }
};

// Reads an ISO 8601 text field by field, each step moving past what it read.
class IsoScanner {
public:
    explicit IsoScanner(QStringView s) : s_(s) {}

    bool atEnd() const { return pos_ == s_.size(); }

    std::optional<QDate> date()
    {
        int year = 0;
        if (!this->year(year))
            return std::nullopt;
        int month = 1, day = 1;
        if (take(u'-')) {
            month = digits(s_, pos_, 2);
            if (month < 0 || !take(u'-'))
                return std::nullopt;
            day = digits(s_, pos_, 2);
        } else {
            month = digits(s_, pos_, 2);
            day = digits(s_, pos_, 2);
        }
        if (month < 0 || day < 0)
            return std::nullopt;
        const QDate date(year, month, day);
        if (!date.isValid())
            return std::nullopt;
        return date;
    }

    bool startsTime() { return take(u'T') || take(u't') || take(u' '); }

    bool time(IsoClock& clock)
    {
        clock.hour = digits(s_, pos_, 2);
        if (clock.hour < 0)
            return false;
        const bool colons = at(u':');
        if (!timeField(colons, clock.minute) || !timeField(colons, clock.second))
            return false;
        if ((take(u'.') || take(u',')) && !fraction(clock.fractionMicros))
            return false;
        if (!clock.inRange())
            return false;
        return zone(clock);
    }

private:
    bool at(char16_t c) const { return pos_ < s_.size() && s_[pos_] == c; }

    bool take(char16_t c)
    {
        if (!at(c))
            return false;
        ++pos_;
        return true;
    }

    bool atZoneMark(qsizetype at) const
    {
        if (at >= s_.size())
            return false;
        const QChar c = s_[at];
        return c == u'Z' || c == u'z' || c == u'+' || c == u'-';
    }

    // Four digits, or with a sign four to six (the expanded form).
    bool year(int& out)
    {
        const bool negative = at(u'-');
        if (!take(u'+') && !take(u'-')) {
            out = digits(s_, pos_, 4);
            return out >= 0;
        }
        const qsizetype start = pos_;
        int value = 0;
        while (pos_ < s_.size() && pos_ - start < 6 && s_[pos_] >= u'0' && s_[pos_] <= u'9')
            value = value * 10 + (s_[pos_++].unicode() - u'0');
        if (pos_ - start < 4)
            return false;
        out = negative ? -value : value;
        return true;
    }

    // A minute or second field: absent is fine, present must be two digits.
    bool timeField(bool colons, int& out)
    {
        if (colons) {
            if (!take(u':'))
                return true;
        } else if (pos_ >= s_.size() || !s_[pos_].isDigit()) {
            return true;
        }
        out = digits(s_, pos_, 2);
        return out >= 0;
    }

    // Any number of ASCII digits, kept to microseconds; at least one.
    bool fraction(std::int64_t& micros)
    {
        int count = 0;
        std::int64_t scale = 100000;
        while (pos_ < s_.size() && s_[pos_].isDigit() && s_[pos_].unicode() < 128) {
            if (count < 6) {
                micros += (s_[pos_].unicode() - u'0') * scale;
                scale /= 10;
            }
            ++count;
            ++pos_;
        }
        return count > 0;
    }

    // "Z" or +hh[[:]mm], optionally after one blank; nothing is fine too.
    bool zone(IsoClock& clock)
    {
        if (at(u' ') && atZoneMark(pos_ + 1))
            ++pos_;
        if (take(u'Z') || take(u'z')) {
            clock.hasZone = true;
            return true;
        }
        if (!at(u'+') && !at(u'-'))
            return true;
        const int sign = at(u'-') ? -1 : 1;
        ++pos_;
        const int oh = digits(s_, pos_, 2);
        if (oh < 0)
            return false;
        int om = 0;
        take(u':');
        if (pos_ < s_.size()) {
            om = digits(s_, pos_, 2);
            if (om < 0)
                return false;
        }
        if (oh > 23 || om > 59)
            return false;
        clock.hasZone = true;
        clock.offsetSeconds = sign * (oh * 3600 + om * 60);
        return true;
    }

    QStringView s_;
    qsizetype pos_ = 0;
};

} // namespace

const Clock& Clock::current()
{
    const Clock* c = installedClock.load();
    return c ? *c : systemClock;
}

void Clock::install(const Clock* clock) { installedClock.store(clock); }

const Clock* Clock::installed() { return installedClock.load(); }

DateTime DateTime::fromMicros(std::int64_t microsSinceEpoch, bool utc)
{
    DateTime d;
    d.micros_ = microsSinceEpoch;
    d.utc_ = utc;
    return d;
}

DateTime DateTime::fromQDateTime(const QDateTime& value)
{
    return fromMicros(value.toMSecsSinceEpoch() * 1000, value.timeSpec() == Qt::UTC || value.timeSpec() == Qt::OffsetFromUTC);
}

DateTime DateTime::now() { return fromMicros(Clock::current().nowMicros(), false); }
DateTime DateTime::nowUtc() { return fromMicros(Clock::current().nowMicros(), true); }

std::int64_t DateTime::millisSinceEpoch() const { return floorDiv(micros_, 1000); }

QDateTime DateTime::toQDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millisSinceEpoch(), utc_ ? Qt::UTC : Qt::LocalTime);
}

QString DateTime::toIso8601() const
{
    const std::int64_t ms = millisSinceEpoch();
    const int microsOnly = int(micros_ - ms * 1000);
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, utc_ ? Qt::UTC : Qt::LocalTime);
    const QDate date = dt.date();
    const QTime time = dt.time();
    const int year = date.year();
    QString yearText = QString::number(std::abs(year)).rightJustified(year >= 0 && year <= 9999 ? 4 : 6, QLatin1Char('0'));
    if (year < 0)
        yearText.prepend(QLatin1Char('-'));
    else if (year > 9999)
        yearText.prepend(QLatin1Char('+'));
    QString out = QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
                      .arg(yearText)
                      .arg(date.month(), 2, 10, QLatin1Char('0'))
                      .arg(date.day(), 2, 10, QLatin1Char('0'))
                      .arg(time.hour(), 2, 10, QLatin1Char('0'))
                      .arg(time.minute(), 2, 10, QLatin1Char('0'))
                      .arg(time.second(), 2, 10, QLatin1Char('0'))
                      .arg(time.msec(), 3, 10, QLatin1Char('0'));
    if (microsOnly != 0)
        out += QStringLiteral("%1").arg(microsOnly, 3, 10, QLatin1Char('0'));
    if (utc_)
        out += QLatin1Char('Z');
    return out;
}

std::optional<DateTime> DateTime::parseIso8601(QStringView text)
{
    IsoScanner in{text.trimmed()};
    const std::optional<QDate> date = in.date();
    if (!date)
        return std::nullopt;
    IsoClock clock;
    if (in.startsTime() && !in.time(clock))
        return std::nullopt;
    if (!in.atEnd())
        return std::nullopt;
    return fromMicros(clock.millisOn(*date) * 1000 + clock.fractionMicros, clock.hasZone);
}

} // namespace quillory
