#include "core/time/date_time.h"

#include <QTimeZone>

#include <atomic>
#include <chrono>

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
    const QStringView s = text.trimmed();
    qsizetype pos = 0;
    bool negativeYear = false;
    if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) {
        negativeYear = s[pos] == u'-';
        ++pos;
    }
    const bool signedYear = pos > 0;
    int year = -1;
    if (signedYear) {
        // A sign allows up to six digits (the expanded form).
        const qsizetype start = pos;
        int value = 0;
        while (pos < s.size() && pos - start < 6 && s[pos] >= u'0' && s[pos] <= u'9')
            value = value * 10 + (s[pos++].unicode() - u'0');
        if (pos - start >= 4)
            year = value;
    } else {
        year = digits(s, pos, 4);
    }
    if (year < 0)
        return std::nullopt;
    if (negativeYear)
        year = -year;
    int month = 1, day = 1;
    if (pos < s.size() && s[pos] == u'-') {
        ++pos;
        month = digits(s, pos, 2);
        if (month < 0 || pos >= s.size() || s[pos] != u'-')
            return std::nullopt;
        ++pos;
        day = digits(s, pos, 2);
    } else {
        month = digits(s, pos, 2);
        day = digits(s, pos, 2);
    }
    if (month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0;
    std::int64_t fractionMicros = 0;
    bool hasZone = false;
    int offsetSeconds = 0;
    if (pos < s.size() && (s[pos] == u'T' || s[pos] == u't' || s[pos] == u' ')) {
        ++pos;
        hour = digits(s, pos, 2);
        if (hour < 0)
            return std::nullopt;
        const bool colons = pos < s.size() && s[pos] == u':';
        auto field = [&](int& out) {
            if (colons) {
                if (pos >= s.size() || s[pos] != u':')
                    return true;
                ++pos;
            } else if (pos >= s.size() || !s[pos].isDigit()) {
                return true;
            }
            out = digits(s, pos, 2);
            return out >= 0;
        };
        if (!field(minute) || !field(second))
            return std::nullopt;
        if (pos < s.size() && (s[pos] == u'.' || s[pos] == u',')) {
            ++pos;
            int count = 0;
            std::int64_t scale = 100000;
            while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128) {
                if (count < 6) {
                    fractionMicros += (s[pos].unicode() - u'0') * scale;
                    scale /= 10;
                }
                ++count;
                ++pos;
            }
            if (count == 0)
                return std::nullopt;
        }
        if (hour > 24 || minute > 59 || second > 59 || (hour == 24 && (minute || second || fractionMicros)))
            return std::nullopt;
        if (pos + 1 < s.size() && s[pos] == u' ' && (s[pos + 1] == u'Z' || s[pos + 1] == u'z' || s[pos + 1] == u'+' || s[pos + 1] == u'-'))
            ++pos;
        if (pos < s.size()) {
            if (s[pos] == u'Z' || s[pos] == u'z') {
                hasZone = true;
                ++pos;
            } else if (s[pos] == u'+' || s[pos] == u'-') {
                const int sign = s[pos] == u'-' ? -1 : 1;
                ++pos;
                const int oh = digits(s, pos, 2);
                if (oh < 0)
                    return std::nullopt;
                int om = 0;
                if (pos < s.size() && s[pos] == u':')
                    ++pos;
                if (pos < s.size()) {
                    om = digits(s, pos, 2);
                    if (om < 0)
                        return std::nullopt;
                }
                if (oh > 23 || om > 59)
                    return std::nullopt;
                hasZone = true;
                offsetSeconds = sign * (oh * 3600 + om * 60);
            }
        }
    }
    if (pos != s.size())
        return std::nullopt;

    const QTime base(0, 0);
    std::int64_t ms;
    if (hasZone) {
        ms = QDateTime(date, base, Qt::UTC).toMSecsSinceEpoch();
        ms += (std::int64_t(hour) * 3600 + minute * 60 + second - offsetSeconds) * 1000;
    } else {
        // Local wall-clock time: let Qt resolve the zone offset for that day.
        QDateTime local(date, QTime(hour == 24 ? 0 : hour, minute, second), Qt::LocalTime);
        if (hour == 24)
            local = local.addDays(1);
        ms = local.toMSecsSinceEpoch();
    }
    return fromMicros(ms * 1000 + fractionMicros, hasZone);
}

} // namespace quillory
