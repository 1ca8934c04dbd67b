/*
 * Pins down the Italian and English wording of relative times, stamps, dates and clocks, and the
 * text of the label that counts elapsed seconds. Relative times and short stamps are checked from
 * tables that fix both the moment and the "now" it is seen from, so the real date has no
 * influence. The label is driven by a manual clock and a fake scheduler, which the tests move by
 * hand, clock first. Local times rest on the zone set during static initialisation, before the
 * tests run.
 */
#include "ui/common/elapsed_time.h"
#include "ui/common/time_texts.h"

#include "core/async/scheduler.h"
#include "ui_common_fixture.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include <ctime>

namespace quillory {
namespace {

// A zone with daylight saving, so that a 23-hour day exists (Rome: clocks go
// forward on 31 March 2024, back on 27 October 2024).
const bool romeTime = [] {
    // This changes the environment of the whole process. tzset then makes the C library read the
    // new TZ; without it, local times could still follow the machine's own zone.
    qputenv("TZ", "Europe/Rome");
    tzset();
    return true;
}();

// Builds a local time, so the result depends on the zone set above. A call with only a date means
// noon: at(2025, 6, 1) is 1 June at 12:00:00.
DateTime at(int y, int mo, int d, int h = 12, int mi = 0, int s = 0)
{
    return DateTime::fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// These lengths are in microseconds, the unit that addMicros and microsSinceEpoch work in.
constexpr std::int64_t second = 1'000'000;
constexpr std::int64_t minute = 60 * second;
constexpr std::int64_t hour = 60 * minute;
// A fixed 24 hours of elapsed time, even where the local calendar day has 23 or 25.
constexpr std::int64_t day = 24 * hour;

TEST(TimeTexts, RelativeTimeCountsElapsedTime)
{
    ASSERT_TRUE(romeTime);
    const DateTime now = at(2025, 3, 12, 15, 30);
    struct Case {
        // Microseconds before now; a negative value lies in the future.
        std::int64_t ago;
        const char* italian;
        const char* english;
    };
    // The cases sit on both sides of each change of wording. Elapsed time decides, not the
    // calendar: 47 h 59 min before 12 March 15:30 is 10 March 15:31, two dates back, yet still
    // "ieri". From seven days on a date appears, and 100 days back falls in 2024, so the year is
    // added.
    const Case cases[] = {
        {0, "adesso", "just now"},
        {59 * second, "adesso", "just now"},
        {-5 * minute, "adesso", "just now"}, // the future
        {60 * second, "1 min fa", "1 min ago"},
        {59 * minute + 59 * second, "59 min fa", "59 min ago"},
        {60 * minute, "1 h fa", "1 h ago"},
        {23 * hour + 59 * minute, "23 h fa", "23 h ago"},
        {24 * hour, "ieri", "yesterday"},
        {30 * hour, "ieri", "yesterday"},
        {47 * hour + 59 * minute, "ieri", "yesterday"},
        {48 * hour, "2 giorni fa", "2 days ago"},
        {6 * day + 23 * hour, "6 giorni fa", "6 days ago"},
        {7 * day, "5 mar", "Mar 5"},
        {100 * day, "2 dic 2024", "Dec 2 2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.italian);
        const DateTime time = now.addMicros(-c.ago);
        EXPECT_EQ(relativeTime(*testing::italian(), time, now), c.italian);
        EXPECT_EQ(relativeTime(*testing::english(), time, now), c.english);
    }
}

TEST(TimeTexts, ShortStampCountsCalendarDays)
{
    struct Case {
        const char* name;
        DateTime time;
        DateTime now;
        const char* italian;
        const char* english;
    };
    // Here the calendar decides, not the elapsed time. 23:59 seen at 00:01 is only two minutes old
    // but already yesterday, while 10 March 23:59 seen on 12 March at 00:01 is 24 h 2 min old and
    // gets a date.
    const Case cases[] = {
        {"today", at(2025, 3, 12, 9, 5), at(2025, 3, 12, 23, 59), "09:05", "09:05"},
        {"yesterday at 23:59 seen at 00:01", at(2025, 3, 11, 23, 59), at(2025, 3, 12, 0, 1), "ieri 23:59",
         "Yesterday 23:59"},
        {"yesterday at 00:00 seen at 23:59", at(2025, 3, 11, 0, 0), at(2025, 3, 12, 23, 59), "ieri 00:00",
         "Yesterday 00:00"},
        {"two days before", at(2025, 3, 10, 23, 59), at(2025, 3, 12, 0, 1), "10 mar, 23:59", "Mar 10, 23:59"},
        {"another year", at(2024, 12, 31, 22, 0), at(2025, 1, 2, 8, 0), "31 dic 2024, 22:00", "Dec 31 2024, 22:00"},
        {"yesterday across the new year", at(2024, 12, 31, 22, 0), at(2025, 1, 1, 8, 0), "ieri 22:00",
         "Yesterday 22:00"},
        {"tomorrow", at(2025, 3, 13, 8, 0), at(2025, 3, 12, 8, 0), "13 mar, 08:00", "Mar 13, 08:00"},
        // 31 March 2024 has 23 hours in Rome: 00:30 of the 31st is yesterday
        // at 00:10 of 1 April, 22 h 40 min of elapsed time later.
        {"the day after a 23-hour day", at(2024, 3, 31, 0, 30), at(2024, 4, 1, 0, 10), "ieri 00:30",
         "Yesterday 00:30"},
        // 27 October 2024 has 25 hours: 23:30 of the 26th is still yesterday at 23:50 of the 27th.
        {"the day after a 25-hour day", at(2024, 10, 26, 23, 30), at(2024, 10, 27, 23, 50), "ieri 23:30",
         "Yesterday 23:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shortStamp(*testing::italian(), c.time, c.now), c.italian);
        EXPECT_EQ(shortStamp(*testing::english(), c.time, c.now), c.english);
    }
    // Proves that the zone is in force: with the lost hour the gap is 22 h 40 min, without it 23 h
    // 40 min, and the 23-hour case above would prove nothing.
    EXPECT_LT(at(2024, 4, 1, 0, 10).microsSinceEpoch() - at(2024, 3, 31, 0, 30).microsSinceEpoch(), 23 * hour);
}

TEST(TimeTexts, DatesAndClocks)
{
    const DateTime t = at(2025, 1, 5, 14, 3, 22);
    EXPECT_EQ(shortDate(*testing::italian(), t, at(2025, 6, 1)), "5 gen");
    EXPECT_EQ(shortDate(*testing::english(), t, at(2025, 6, 1)), "Jan 5");
    EXPECT_EQ(shortDate(*testing::italian(), t, at(2026, 1, 1)), "5 gen 2025");
    // The time lies after now here: the year appears whenever the two years differ, in either
    // direction.
    EXPECT_EQ(shortDate(*testing::english(), t, at(2024, 12, 31)), "Jan 5 2025");
    EXPECT_EQ(fullStamp(*testing::italian(), t), "5 gen 2025, 14:03:22");
    EXPECT_EQ(fullStamp(*testing::english(), t), "Jan 5 2025, 14:03:22");
    EXPECT_EQ(clockTime(at(2025, 1, 5, 9, 5, 7)), "09:05");
    EXPECT_EQ(clockSeconds(at(2025, 1, 5, 9, 5, 7)), "09:05:07");
    EXPECT_EQ(clockSeconds(at(2025, 1, 5, 0, 0, 0)), "00:00:00");
    // Every month's abbreviation, and an unpadded day.
    const char* italian[] = {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"};
    const char* english[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(shortDate(*testing::italian(), at(2025, m, 9), at(2025, 1, 1)), QStringLiteral("9 ") + italian[m - 1]);
        EXPECT_EQ(shortDate(*testing::english(), at(2025, m, 9), at(2025, 1, 1)), QString::fromLatin1(english[m - 1]) + " 9");
    }
    // A UTC time is read in local time.
    EXPECT_EQ(clockTime(DateTime::fromQDateTime(QDateTime(QDate(2025, 1, 5), QTime(13, 0), Qt::UTC))), "14:00");
}

TEST(TimeTexts, ElapsedLabel)
{
    // Minutes are the largest unit: 187 s is 3 * 60 + 7, and 7200 s stays 120 min.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 s"}, {42, "42 s"}, {59, "59 s"}, {60, "1 min 0 s"}, {187, "3 min 7 s"}, {3599, "59 min 59 s"},
        {7200, "120 min 0 s"}, {86400, "1440 min 0 s"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(elapsedLabel(seconds), text) << seconds;
}

class ElapsedTimeTest : public testing::UiTest {
protected:
    // Declared before scoped, which is built from it, and therefore destroyed after it.
    ManualClock clock{at(2025, 3, 12, 10, 0).microsSinceEpoch()};
    ScopedClock scoped{clock};
    FakeScheduler scheduler;
};

TEST_F(ElapsedTimeTest, ShowsTheSecondsSinceItsStartEverySecondWhileRunning)
{
    const DateTime start = DateTime::now().addMicros(-42 * second);
    ElapsedTime label({.start = start, .running = true}, nullptr, scheduler);
    EXPECT_EQ(label.text(), "42 s");
    EXPECT_FALSE(label.isTicking()) << "no timer before it is shown";
    label.show();
    EXPECT_TRUE(label.isTicking());
    // The clock moves before the scheduler, so that the tick fired by the scheduler already finds
    // the new time.
    clock.advanceMillis(1000);
    scheduler.advance(1000);
    EXPECT_EQ(label.text(), "43 s");
    clock.advanceMillis(17'000);
    for (int i = 0; i < 17; ++i)
        scheduler.advance(1000);
    // 42 s at the start, plus 1 and 17, makes 60.
    EXPECT_EQ(label.text(), "1 min 0 s");
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "one repeating timer";
    // Stopped: the fixed seconds, no timer.
    label.setProps({.start = start, .running = false, .seconds = 61});
    // The start is still set and would give 1 min 0 s, so the extra second shows that the fixed
    // value is used.
    EXPECT_EQ(label.text(), "1 min 1 s");
    EXPECT_FALSE(label.isTicking());
    // Running again: the timer starts anew with the new settings.
    label.setProps({.start = DateTime::now(), .running = true});
    EXPECT_EQ(label.text(), "0 s");
    EXPECT_TRUE(label.isTicking());
    label.hide();
    EXPECT_FALSE(label.isTicking()) << "off screen, no timer";
}

TEST_F(ElapsedTimeTest, ClampsAndFallsBackToTheFixedSeconds)
{
    struct Case {
        const char* name;
        ElapsedTime::Props props;
        const char* text;
    };
    // Three days are 259,200 s, but a running label stops at 86,400 s, which is 1440 min. When it
    // is not running, the start 100 s ago is ignored.
    const Case cases[] = {
        {"started three days ago", {.start = DateTime::now().addMicros(-3 * day), .running = true}, "1440 min 0 s"},
        {"a start in the future", {.start = DateTime::now().addMicros(5 * minute), .running = true}, "0 s"},
        {"running without a start", {.running = true, .seconds = 12}, "12 s"},
        {"not running", {.start = DateTime::now().addMicros(-100 * second), .seconds = 7}, "7 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElapsedTime label(c.props, nullptr, scheduler);
        // The label is never shown here, so its text must be ready from construction.
        EXPECT_EQ(label.text(), c.text);
        EXPECT_TRUE(label.accessibleName().isEmpty()) << "not announced";
    }
}

} // namespace
} // namespace quillory
