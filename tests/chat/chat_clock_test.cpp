/*
 * Pins down the chat clock's two promises, stamps that keep rising and ids that are not handed out
 * twice, while wall time stands still or jumps back. A ScopedClock over a ManualClock is set up
 * before the ChatClock, because the id counter takes its starting value from the time at
 * construction. Restoring an archive is replayed by feeding old ids and the newest stamp into a
 * fresh clock, whose next values must lie beyond them.
 */
#include "features/agent/chat/chat_clock.h"

#include "chat_fixtures.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

// A whole number of milliseconds, so kStart / 1000 loses nothing as the first id number.
constexpr std::int64_t kStart = 1'780'000'000'123'000; // µs

} // namespace

TEST(ChatClock, StampsWithinOneMillisecondAreOneMillisecondApart)
{
    ManualClock wall(kStart);
    ScopedClock scope(wall);
    ChatClock clock;
    const DateTime first = clock.stamp();
    const DateTime second = clock.stamp();
    const DateTime third = clock.stamp();
    EXPECT_EQ(first.microsSinceEpoch(), kStart);
    EXPECT_EQ(second.microsSinceEpoch() - first.microsSinceEpoch(), 1000);
    EXPECT_EQ(third.microsSinceEpoch() - second.microsSinceEpoch(), 1000);
    EXPECT_FALSE(third.isUtc());
}

TEST(ChatClock, AStampAfterTheSystemClockWentBackIsStillLater)
{
    ManualClock wall(kStart);
    ScopedClock scope(wall);
    ChatClock clock;
    const DateTime before = clock.stamp();
    // One hour back puts wall time below the last stamp, so the next stamp is counted on from that
    // one by 1000 µs.
    wall.advanceMillis(-3'600'000);
    EXPECT_EQ(clock.stamp().microsSinceEpoch(), before.microsSinceEpoch() + 1000);
    // Once the wall clock passes the last stamp again, stamps follow it.
    wall.set(kStart + 5'000'000);
    EXPECT_EQ(clock.stamp().microsSinceEpoch(), kStart + 5'000'000);
}

TEST(ChatClock, IdsStartAtTheStartUpTimeAndCountUpAcrossPrefixes)
{
    ManualClock wall(kStart);
    ScopedClock scope(wall);
    ChatClock clock;
    const std::int64_t n = kStart / 1000;
    EXPECT_EQ(clock.id(u"u"), QStringLiteral("u%1").arg(n));
    EXPECT_EQ(clock.id(u"a"), QStringLiteral("a%1").arg(n + 1));
    EXPECT_EQ(clock.id(u"progress"), QStringLiteral("progress%1").arg(n + 2));
    EXPECT_EQ(clock.counter(), n + 3);
}

TEST(ChatClock, AfterARestoreNewIdsAndStampsNeverRepeatRestoredOnesEvenWhenTheClockWentBack)
{
    // The archive was written by a run whose clock was an hour ahead.
    ChatClock earlier(kStart / 1000 + 3'600'000);
    std::vector<QString> restoredIds;
    for (const char16_t* prefix : {u"u", u"a", u"turn", u"ok", u"progress"})
        restoredIds.push_back(earlier.id(prefix));
    // The same hour ahead as the counter above, here in microseconds.
    const DateTime newest = DateTime::fromMicros(kStart + 3'600'000'000);

    ManualClock wall(kStart);
    ScopedClock scope(wall);
    ChatClock clock;
    for (const QString& id : restoredIds)
        clock.raiseCounterAbove(id);
    clock.raiseStampTo(newest);

    // The newest restored id was "progress" + (counter - 1).
    EXPECT_EQ(clock.id(u"u"), QStringLiteral("u%1").arg(earlier.counter()));
    EXPECT_EQ(clock.stamp().microsSinceEpoch(), newest.microsSinceEpoch() + 1000);
}

TEST(ChatClock, RestoredIdsWithoutAUsableNumberLeaveTheCounterAlone)
{
    ChatClock clock(100);
    // None of these may move the counter. The 23 digits overflow 64 bits, the 19-digit number is
    // the largest int64 and leaves no room for a next one, and the escaped digits would make 333,
    // above 100, if Arabic-Indic digits were read as numbers.
    for (const QString& id : {QStringLiteral(""), QStringLiteral("note"), QStringLiteral("c42"),
                              QStringLiteral("u99999999999999999999999"), QStringLiteral("u9223372036854775807"),
                              QStringLiteral("u\u0663\u0663\u0663")})
        clock.raiseCounterAbove(id);
    EXPECT_EQ(clock.counter(), 100);
    clock.raiseCounterAbove(u"turn150");
    EXPECT_EQ(clock.counter(), 151);
    // An older time never lowers the last stamp.
    clock.raiseStampTo(DateTime::fromMicros(5'000'000));
    clock.raiseStampTo(DateTime::fromMicros(1'000'000));
    EXPECT_EQ(clock.lastStamp().microsSinceEpoch(), 5'000'000);
}
