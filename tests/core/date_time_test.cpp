#include "core/time/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace quillory;

namespace {

constexpr std::int64_t kSecond = 1'000'000;

// 2024-03-05T06:07:08Z in microseconds.
constexpr std::int64_t kBase = 1709618828LL * kSecond;

TEST(DateTime, WritesUtcWithThreeOrSixFractionDigits)
{
    struct Case {
        std::int64_t micros;
        const char* text;
    };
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
        EXPECT_TRUE(d->isUtc()) << k.text;
    }
}

TEST(DateTime, RefusesWhatIsNotADateTime)
{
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

    const auto localMicros = [](int day, int hour, int minute) {
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    };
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
    void use(const char* tz)
    {
        qputenv("TZ", tz);
        tzset();
    }
    void TearDown() override
    {
        if (old_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", old_);
        tzset();
    }

private:
    QByteArray old_ = qgetenv("TZ");
};

TEST_F(LocalZone, LocalFormsHaveNoZoneAndFollowDaylightSaving)
{
    struct Case {
        const char* tz;
        std::int64_t micros;
        const char* local;
    };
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
        const auto back = DateTime::parseIso8601(d.toIso8601());
        ASSERT_TRUE(back) << k.tz;
        EXPECT_FALSE(back->isUtc());
        EXPECT_EQ(back->microsSinceEpoch(), k.micros) << k.tz;
    }
}

TEST(Clock, ATestClockIsUsedByNowAndNestedScopesRestoreTheOuterOne)
{
    ManualClock outer(kBase);
    {
        ScopedClock a(outer);
        EXPECT_EQ(DateTime::nowUtc().microsSinceEpoch(), kBase);
        {
            ManualClock inner(5);
            ScopedClock b(inner);
            EXPECT_EQ(DateTime::now().microsSinceEpoch(), 5);
        }
        outer.advanceMillis(2);
        EXPECT_EQ(DateTime::nowUtc().microsSinceEpoch(), kBase + 2000);
        EXPECT_EQ(DateTime::nowUtc().toIso8601(), QStringLiteral("2024-03-05T06:07:08.002Z"));
    }
    EXPECT_EQ(Clock::installed(), nullptr);
    EXPECT_GT(DateTime::now().microsSinceEpoch(), kBase);
}

TEST(DateTime, MillisecondsRoundTowardsThePast)
{
    EXPECT_EQ(DateTime::fromMicros(-1).millisSinceEpoch(), -1);
    EXPECT_EQ(DateTime::fromMicros(1999).millisSinceEpoch(), 1);
    EXPECT_EQ(DateTime::fromMicros(kBase).addMillis(3).microsSinceEpoch(), kBase + 3000);
}

} // namespace
