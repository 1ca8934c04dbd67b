#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace quillory {

// An instant with microsecond precision that remembers whether it is held in
// UTC or in local time, because the stored ISO 8601 form differs ("Z" or none).
class DateTime {
public:
    DateTime() = default;

    static DateTime fromMicros(std::int64_t microsSinceEpoch, bool utc = false);
    static DateTime fromQDateTime(const QDateTime& value);

    // The current time from the settable clock, local or UTC.
    static DateTime now();
    static DateTime nowUtc();

    std::int64_t microsSinceEpoch() const { return micros_; }
    std::int64_t millisSinceEpoch() const;
    bool isUtc() const { return utc_; }

    DateTime toUtc() const { return fromMicros(micros_, true); }
    DateTime toLocal() const { return fromMicros(micros_, false); }
    DateTime addMicros(std::int64_t delta) const { return fromMicros(micros_ + delta, utc_); }
    DateTime addMillis(std::int64_t delta) const { return addMicros(delta * 1000); }

    QDateTime toQDateTime() const;

    // YYYY-MM-DDTHH:MM:SS.mmm, then three more digits when the microseconds
    // are not zero, then "Z" only for a UTC time. Years before 0 or after
    // 9999 are written with a sign ("-0001", "+012345").
    QString toIso8601() const;

    // Accepts the ISO 8601 forms a permissive parser would: extended or basic
    // form, date only, "T" or a blank before the time, hours, minutes or
    // seconds, any number of fraction digits (cut to microseconds), a signed
    // year of up to six digits, "Z" or a +hh[[:]mm] offset, optionally after
    // a blank (both give a UTC time). Returns none for anything else.
    static std::optional<DateTime> parseIso8601(QStringView text);

    friend bool operator==(const DateTime& a, const DateTime& b) { return a.micros_ == b.micros_; }
    friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) { return a.micros_ <=> b.micros_; }

private:
    std::int64_t micros_ = 0;
    bool utc_ = false;
};

// Wall-clock source for DateTime::now(). Tests install a fixed or stepping
// clock; the default reads the system time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMicros() const = 0;

    // The clock in force; never null.
    static const Clock& current();
    // Installs a clock (not owned); nullptr goes back to the system clock.
    static void install(const Clock* clock);
    // The installed clock, or null for the system clock.
    static const Clock* installed();
};

// A clock whose time a test sets and moves by hand.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t micros = 0) : micros_(micros) {}
    std::int64_t nowMicros() const override { return micros_; }
    void set(std::int64_t micros) { micros_ = micros; }
    void advanceMicros(std::int64_t delta) { micros_ += delta; }
    void advanceMillis(std::int64_t delta) { micros_ += delta * 1000; }

private:
    std::int64_t micros_;
};

// Installs a clock for the life of a scope; nested scopes restore the outer one.
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock) : previous_(Clock::installed()) { Clock::install(&clock); }
    ~ScopedClock() { Clock::install(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* previous_;
};

} // namespace quillory
