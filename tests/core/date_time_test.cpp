/*
 * Checks how date-times, held as microseconds since the epoch, are written to and read from ISO
 * 8601 text, and how the clock behind "now" can be replaced. Tables of text and expected
 * microseconds drive most of the tests, many of them offsets from the one instant kBase. Text with
 * a zone is compared with fixed numbers, while text without one depends on the process's time
 * zone, so those tests mostly set TZ through a fixture and take their expected values from fixed
 * instants or from QDateTime. TZ is shared by the whole process, which is why the fixture puts it
 * back after each test.
 */
#include "core/time/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>
#include <vector>
#include <ctime>

using namespace quillory;

namespace {

// Microseconds in a second, as a 64-bit value: kBase is about 1.7e15 and would overflow 32 bits.
constexpr std::int64_t kSecond = 1'000'000;

// 2024-03-05T06:07:08Z in microseconds.
constexpr std::int64_t kBase = 1709618828LL * kSecond;

TEST(DateTime, WritesUtcWithThreeOrSixFractionDigits)
{
    struct Case {
        std::int64_t micros;
        const char* text;
    };
    // Three digits are written when the microseconds are whole milliseconds, six otherwise:
    // 123,000 gives .123 but 1 gives .000001. The instant -1 belongs to the second before the
    // epoch, with a fraction of 999,999. From year 10000 on, the year takes a sign and six digits.
    const Case cases[] = {
        {kBase, "2024-03-05T06:07:08.000Z"},
        {kBase + 123'000, "2024-03-05T06:07:08.123Z"},
        {kBase + 123'456, "2024-03-05T06:07:08.123456Z"},
        {kBase + 1, "2024-03-05T06:07:08.000001Z"},
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
        {-62135596800LL * kSecond, "0001-01-01T00:00:00.000Z"},
        {253402300799LL * kSecond + 999'999, "9999-12-31T23:59:59.999999Z"},
        {253402300800LL * kSecond, "+010000-01-01T00:00:00.000Z"},
    };
    for (const Case& k : cases) {
        const DateTime d = DateTime::fromMicros(k.micros, true);
        EXPECT_EQ(d.toIso8601(), QString::fromLatin1(k.text)) << k.micros;
        // Whatever the writer produces, the reader must take back to the same microsecond.
        const auto back = DateTime::parseIso8601(d.toIso8601());
        ASSERT_TRUE(back) << k.text;
        EXPECT_EQ(back->microsSinceEpoch(), k.micros) << k.text;
        EXPECT_TRUE(back->isUtc());
    }
}

TEST(DateTime, ReadsThePermissiveFormsAndAZoneGivesUtc)
{
    struct Case {
        const char* text;
        std::int64_t micros; // since the epoch
    };
    // An offset is subtracted to reach UTC: 08:07:08+02:00 and 01:37:08-04:30 are both 06:07:08.
    // Parts left out count as zero, so "T06Z" lies 7 min 8 s before kBase. 24:00 on the 4th is
    // midnight of the 5th, 6 h 7 min 8 s before kBase.
    const Case cases[] = {
        {"2024-03-05T06:07:08Z", kBase},
        {"2024-03-05T06:07:08.5Z", kBase + 500'000},
        {"2024-03-05T06:07:08,25Z", kBase + 250'000},
        {"2024-03-05T06:07:08.1234567Z", kBase + 123'456}, // beyond microseconds: cut
        {"2024-03-05 06:07:08Z", kBase},
        {"2024-03-05T06:07:08 Z", kBase},
        {"2024-03-05T06:07Z", kBase - 8 * kSecond},
        {"2024-03-05T06Z", kBase - (7 * 60 + 8) * kSecond},
        {"20240305T060708Z", kBase},
        {"2024-03-05T08:07:08+02:00", kBase},
        {"2024-03-05T08:07:08+0200", kBase},
        {"2024-03-05T08:07:08+02", kBase},
        {"2024-03-05T01:37:08-04:30", kBase},
        {"2024-03-05T06:07:08 +00:00", kBase},
        {"2024-03-04T24:00:00Z", (1709618828LL - 6 * 3600 - 7 * 60 - 8) * kSecond},
        {"+002024-03-05T06:07:08Z", kBase},
        {"  2024-03-05T06:07:08Z ", kBase},
    };
    for (const Case& k : cases) {
        const auto d = DateTime::parseIso8601(QString::fromLatin1(k.text));
        ASSERT_TRUE(d) << k.text;
        EXPECT_EQ(d->microsSinceEpoch(), k.micros) << k.text;
        // The offset itself is not kept: text with +02:00 also comes back as UTC.
        EXPECT_TRUE(d->isUtc()) << k.text;
    }
}

TEST(DateTime, RefusesWhatIsNotADateTime)
{
    // Several entries sit just past a limit: hour 24 is read only as exactly 24:00:00, so 24:00:01
    // fails, and an offset stops short of 24 hours and of 60 minutes. A decimal point needs at
    // least one digit after it.
    const char* cases[] = {
        "", "2024", "2024-13-01", "2024-02-30", "2024-03-05T25:00:00Z", "2024-03-05T06:60:00Z", "2024-03-05T06:07:61Z",
        "2024-03-05T24:00:01Z", "2024-03-05T06:07:08.Z", "2024-03-05T06:07:08+24:00", "2024-03-05T06:07:08+02:60",
        "2024-03-05T06:07:08X", "2024-03-05Tab", "05/03/2024", "2024-03-05T06:07:08ZZ", "-24-03-05",
    };
    for (const char* text : cases)
        EXPECT_FALSE(DateTime::parseIso8601(QString::fromLatin1(text))) << text;
}

// The edges of each field: which neighbouring forms are read and which refused.
TEST(DateTime, EachFieldKeepsItsAcceptedAndRefusedEdgeForms)
{
    struct Read {
        const char* text;
        std::int64_t micros;
    };
    // The largest offset, +23:59, moves the instant back by 86,340 s. 24:00:00.000 on the 5th lies
    // 17 h 52 min 52 s after 06:07:08. "0607+02" loses the 8 seconds first and then the two hours.
    const Read zoned[] = {
        {"2024-03-05t06:07:08z", kBase},
        {"2024-03-05T060708Z", kBase},
        {"2024-03-05T0607Z", kBase - 8 * kSecond},
        {"+2024-03-05T06:07:08Z", kBase},
        {"2024-03-05T06:07:08.000001Z", kBase + 1},
        {"2024-03-05T06:07:08.5 Z", kBase + 500'000},
        {"2024-03-05T06:07:08-00:00", kBase},
        {"2024-03-05T06:07:08+23:59", kBase - (23 * 3600 + 59 * 60) * kSecond},
        {"2024-03-05T06:07:08+02:", kBase - 2 * 3600 * kSecond}, // a colon with no minutes
        {"2024-03-05T0607+02", kBase - 8 * kSecond - 2 * 3600 * kSecond},
        {"2024-03-05T24:00:00.000Z", kBase + (17 * 3600 + 52 * 60 + 52) * kSecond},
    };
    for (const Read& k : zoned) {
        const auto d = DateTime::parseIso8601(QString::fromUtf8(k.text));
        ASSERT_TRUE(d) << k.text;
        EXPECT_EQ(d->microsSinceEpoch(), k.micros) << k.text;
        EXPECT_TRUE(d->isUtc()) << k.text;
    }

    // This test sets no TZ, so the expected values come from Qt in whatever zone the machine uses.
    const auto localMicros = [](int day, int hour, int minute) {
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    };
    // Without a zone the text means local time and the result is not marked as UTC. 24:00 on the
    // 5th is expected as 00:00 on the 6th.
    const Read local[] = {
        {"20240305", localMicros(5, 0, 0)},
        {"2024-03-05 ", localMicros(5, 0, 0)},
        {"2024-03-05 06:07", localMicros(5, 6, 7)},
        {"2024-03-05T24:00", localMicros(6, 0, 0)},
    };
    for (const Read& k : local) {
        const auto d = DateTime::parseIso8601(QString::fromUtf8(k.text));
        ASSERT_TRUE(d) << k.text;
        EXPECT_EQ(d->microsSinceEpoch(), k.micros) << k.text;
        EXPECT_FALSE(d->isUtc()) << k.text;
    }

    const char* refused[] = {
        "2024-03", "2024-0305", "202403-05", "2024-03-05Z", "+000000-01-01", "+123-01-01", "+1234567-01-01",
        "2024-03-05T", "2024-03-05T6:07:08Z", "2024-03-05T06:7Z", "2024-03-05T06:0708Z", "2024-03-05T0607:08Z",
        "2024-03-05T06:07:08.\u0665Z", "2024-03-05T06:07:08+2", "2024-03-05T06:07:08+02:3", "2024-03-05T06:07:08 X",
        "2024-03-05T06:07:08  Z", "2024-03-05T24:00:00.1Z",
    };
    for (const char* text : refused)
        EXPECT_FALSE(DateTime::parseIso8601(QString::fromUtf8(text))) << text;
}

// Local forms depend on the zone: run them under fixed TZ settings.
class LocalZone : public ::testing::Test {
protected:
    // Changes the zone for the whole process. Without tzset the C library could go on using the
    // zone it read earlier.
    void use(const char* tz)
    {
        qputenv("TZ", tz);
        tzset();
    }
    void TearDown() override
    {
        // qgetenv returns a null array for a variable that was not set, which differs from one set
        // to nothing, so the variable is removed and not set to an empty value.
        if (old_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", old_);
        tzset();
    }

private:
    // Read when the fixture is constructed, before any test body can call use.
    QByteArray old_ = qgetenv("TZ");
};

TEST_F(LocalZone, LocalFormsHaveNoZoneAndFollowDaylightSaving)
{
    struct Case {
        const char* tz;
        std::int64_t micros;
        const char* local;
    };
    // The instant kBase is 06:07:08 in UTC: Rome adds one hour in March and New York takes off
    // five. The July instant is also 06:07:08 in UTC, but Rome then adds two.
    const Case cases[] = {
        {"Europe/Rome", kBase, "2024-03-05T07:07:08.000"},                  // winter: +01:00
        {"Europe/Rome", 1719814028LL * kSecond, "2024-07-01T08:07:08.000"}, // summer: +02:00
        {"UTC", kBase + 7, "2024-03-05T06:07:08.000007"},
        {"America/New_York", kBase, "2024-03-05T01:07:08.000"},
    };
    for (const Case& k : cases) {
        use(k.tz);
        const DateTime d = DateTime::fromMicros(k.micros, false);
        EXPECT_EQ(d.toIso8601(), QString::fromLatin1(k.local)) << k.tz;
        // The text carries no zone, so it leads back to the same instant only because TZ is still
        // the one it was written under.
        const auto back = DateTime::parseIso8601(d.toIso8601());
        ASSERT_TRUE(back) << k.tz;
        EXPECT_FALSE(back->isUtc());
        EXPECT_EQ(back->microsSinceEpoch(), k.micros) << k.tz;
    }
}

// What Qt makes of a local wall-clock time ("24:00" is the next midnight).
std::int64_t qtLocalMicros(const QDate& date, int hour, int minute, int second)
{
    // QTime does not accept hour 24, so it becomes hour 0 and the day is added afterwards. addDays
    // moves the calendar date rather than adding 24 hours, which matters on days of 23 or 25
    // hours.
    QDateTime local(date, QTime(hour % 24, minute, second), Qt::LocalTime);
    if (hour == 24)
        local = local.addDays(1);
    return local.toMSecsSinceEpoch() * 1000;
}

QString localText(const QDate& date, int hour, int minute, int second)
{
    const int year = date.year();
    // The sign is left out of the padding and put in front afterwards, so year -44 is written as
    // -000044 and year 1 as 0001.
    QString yearText = QString::number(std::abs(year)).rightJustified(year >= 0 && year <= 9999 ? 4 : 6, u'0');
    if (year < 0)
        yearText.prepend(u'-');
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(yearText)
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(second, 2, 10, QLatin1Char('0'));
}

// Reads every minute (and a late second of each) of the given local hours
// forwards and then backwards, so that a time read after another of its day has
// been kept meets what was kept, and compares each with Qt.
void expectReadAsQtDoes(const char* tz, const QDate& date, int fromHour, int toHour)
{
    std::vector<std::tuple<int, int, int>> times;
    // The end hour is not included: 20 to 24 runs from 20:00:00 to 23:59:59, and 24:00 is not
    // produced here.
    for (int hour = fromHour; hour < toHour; ++hour)
        for (int minute = 0; minute < 60; ++minute) {
            times.emplace_back(hour, minute, 0);
            times.emplace_back(hour, minute, 59);
        }
    // Marks where the second, reversed half begins, so that a failure tells in which direction it
    // arose.
    const std::size_t forwards = times.size();
    times.insert(times.end(), times.rbegin(), times.rend());
    for (std::size_t i = 0; i < times.size(); ++i) {
        const auto [hour, minute, second] = times[i];
        const QString text = localText(date, hour, minute, second);
        const std::optional<DateTime> read = DateTime::parseIso8601(text);
        // A fatal failure leaves only this helper; the calling test goes on with its next case.
        ASSERT_TRUE(read) << tz << " " << text.toStdString();
        // Some of these times do not exist or occur twice, such as 02:30 in Rome on the two change
        // days of 2024. Qt's choice is the rule for them.
        EXPECT_EQ(read->microsSinceEpoch(), qtLocalMicros(date, hour, minute, second))
            << tz << " " << text.toStdString() << (i < forwards ? " (forwards)" : " (backwards)");
        EXPECT_FALSE(read->isUtc());
    }
}

TEST_F(LocalZone, LocalTimesAroundDaylightSavingChangesReadAsQtConvertsThem)
{
    struct Case {
        const char* tz;
        QDate date;
        int fromHour, toHour;
    };
    // The ranges reach past the change on both sides, so one day is read under two offsets. The
    // evenings before and mornings after check that an offset found for one day is not applied to
    // its neighbour.
    const Case cases[] = {
        {"Europe/Rome", QDate(2024, 3, 31), 0, 6},   // 02:00 becomes 03:00
        {"Europe/Rome", QDate(2024, 10, 27), 0, 6},  // 03:00 becomes 02:00
        {"Europe/Rome", QDate(2024, 3, 30), 20, 24}, // the days either side of the changes
        {"Europe/Rome", QDate(2024, 4, 1), 0, 4},
        {"Europe/Rome", QDate(2024, 10, 26), 20, 24},
        {"Europe/Rome", QDate(2024, 10, 28), 0, 4},
        {"Europe/Rome", QDate(1980, 4, 6), 0, 4},    // an older rule: the change at 00:00
        {"Europe/Rome", QDate(1980, 4, 5), 20, 24},  // the evening before it
        {"America/New_York", QDate(2024, 3, 10), 0, 5},
        {"America/New_York", QDate(2024, 11, 3), 0, 4},
        {"Australia/Lord_Howe", QDate(2024, 4, 7), 0, 4},  // half an hour back at 02:00
        {"Australia/Lord_Howe", QDate(2024, 10, 6), 0, 4}, // half an hour on at 02:00
    };
    for (const Case& k : cases) {
        use(k.tz);
        expectReadAsQtDoes(k.tz, k.date, k.fromHour, k.toHour);
    }
}

TEST_F(LocalZone, LocalTimesFarFromNowAndAtMidnightReadAsQtConvertsThem)
{
    struct Case {
        QDate date;
        int hour, minute, second;
    };
    // Spans years far outside the usual range as well as the edge of 32-bit seconds: 04:14:07 in
    // Rome on 19 January 2038 is 03:14:07 in UTC, second 2^31 - 1. Hour 24 on 30 March and 26
    // October 2024 leads into a day on which Rome changes its clocks.
    const Case cases[] = {
        {QDate(1, 1, 1), 12, 0, 0},          {QDate(-44, 3, 15), 11, 30, 0},     {QDate(1866, 12, 12), 10, 0, 0},
        {QDate(1893, 10, 31), 23, 30, 0},    {QDate(1900, 1, 1), 0, 0, 0},       {QDate(1916, 6, 4), 12, 0, 0},
        {QDate(1944, 7, 1), 3, 0, 0},        {QDate(1969, 12, 31), 23, 59, 59},  {QDate(1970, 1, 1), 0, 0, 0},
        {QDate(2038, 1, 19), 4, 14, 7},      {QDate(2038, 7, 1), 12, 0, 0},      {QDate(2100, 6, 15), 8, 0, 0},
        {QDate(2999, 12, 31), 23, 0, 0},     {QDate(9999, 12, 31), 23, 59, 59},  {QDate(2024, 3, 30), 24, 0, 0},
        {QDate(2024, 10, 26), 24, 0, 0},     {QDate(2024, 7, 1), 24, 0, 0},
    };
    for (const char* tz : {"Europe/Rome", "America/New_York"}) {
        use(tz);
        // Twice: the second pass reads days that the first one kept.
        for (int pass = 0; pass < 2; ++pass)
            for (const Case& k : cases) {
                const QString text = localText(k.date, k.hour, k.minute, k.second);
                const std::optional<DateTime> read = DateTime::parseIso8601(text);
                ASSERT_TRUE(read) << tz << " " << text.toStdString();
                EXPECT_EQ(read->microsSinceEpoch(), qtLocalMicros(k.date, k.hour, k.minute, k.second))
                    << tz << " " << text.toStdString() << " pass " << pass;
            }
    }
}

TEST_F(LocalZone, ALocalTimeReadAgainAfterTheZoneChangesFollowsTheNewZone)
{
    const QString text = QStringLiteral("2024-07-01T12:00:00.250");
    constexpr std::int64_t noonUtc = 1719835200LL * kSecond;
    struct Case {
        const char* tz;
        std::int64_t micros;
    };
    // The same text is noon in each zone: 10:00 UTC in Rome, 16:00 UTC in New York, plus 250,000
    // microseconds for the fraction. Rome comes back at the end, so a result kept from another
    // zone would show up.
    const Case cases[] = {
        {"Europe/Rome", noonUtc - 2 * 3600 * kSecond + 250'000},
        {"America/New_York", noonUtc + 4 * 3600 * kSecond + 250'000},
        {"UTC", noonUtc + 250'000},
        {"Europe/Rome", noonUtc - 2 * 3600 * kSecond + 250'000},
    };
    for (const Case& k : cases) {
        use(k.tz);
        const std::optional<DateTime> read = DateTime::parseIso8601(text);
        ASSERT_TRUE(read) << k.tz;
        EXPECT_EQ(read->microsSinceEpoch(), k.micros) << k.tz;
    }
}

TEST(Clock, ATestClockIsUsedByNowAndNestedScopesRestoreTheOuterOne)
{
    // Declared outside the block, so the clock outlives the scope that installs it.
    ManualClock outer(kBase);
    {
        ScopedClock a(outer);
        EXPECT_EQ(DateTime::nowUtc().microsSinceEpoch(), kBase);
        {
            ManualClock inner(5);
            ScopedClock b(inner);
            EXPECT_EQ(DateTime::now().microsSinceEpoch(), 5);
        }
        // The change shows in the next reading, so the installed clock is consulted afresh each
        // time: 2 ms more is 2000 microseconds. It also shows that the end of the inner scope
        // brought this clock back.
        outer.advanceMillis(2);
        EXPECT_EQ(DateTime::nowUtc().microsSinceEpoch(), kBase + 2000);
        EXPECT_EQ(DateTime::nowUtc().toIso8601(), QStringLiteral("2024-03-05T06:07:08.002Z"));
    }
    EXPECT_EQ(Clock::installed(), nullptr);
    // Back on the system clock, which has to be set later than March 2024 for this to hold.
    EXPECT_GT(DateTime::now().microsSinceEpoch(), kBase);
}

TEST(DateTime, MillisecondsRoundTowardsThePast)
{
    // Division that cuts towards zero would give 0 here; rounding down gives -1, just as 1999
    // gives 1.
    EXPECT_EQ(DateTime::fromMicros(-1).millisSinceEpoch(), -1);
    EXPECT_EQ(DateTime::fromMicros(1999).millisSinceEpoch(), 1);
    EXPECT_EQ(DateTime::fromMicros(kBase).addMillis(3).microsSinceEpoch(), kBase + 3000);
}

} // namespace
