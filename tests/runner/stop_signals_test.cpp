/*
 * Raises SIGINT and SIGTERM in the test process itself and checks that a live StopSignals turns
 * each into one callback, run later by the Qt event loop. Signals are raised only while a watch
 * exists, because the default action of both ends the process.
 */
#include "linux/stop_signals.h"

#include <QTest>

#include <csignal>

#include <gtest/gtest.h>

using quillory::runner::StopSignals;

namespace {

bool hasDefaultAction(int signal)
{
    // With a null new action, sigaction reports the current one and changes nothing.
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

} // namespace

TEST(StopSignals, EachSignalBecomesOneCallOnTheEventLoopNotInsideTheHandler)
{
    int stops = 0;
    {
        StopSignals watch([&stops] { ++stops; });
        for (const int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(signal);
            const int before = stops;
            std::raise(signal); // the handler runs before raise returns
            EXPECT_EQ(stops, before) << "the callback waits for the event loop";
            EXPECT_TRUE(QTest::qWaitFor([&] { return stops == before + 1; }, 5000));
        }
        std::raise(SIGTERM);
        std::raise(SIGINT);
        EXPECT_TRUE(QTest::qWaitFor([&] { return stops == 4; }, 5000)) << "two quick signals, two calls";
        // Turns the loop a little longer, so that a surplus fifth call would show.
        QTest::qWait(20);
        EXPECT_EQ(stops, 4);
        EXPECT_FALSE(hasDefaultAction(SIGINT));
        EXPECT_FALSE(hasDefaultAction(SIGTERM));
    }
    EXPECT_TRUE(hasDefaultAction(SIGINT));
    EXPECT_TRUE(hasDefaultAction(SIGTERM));
}

TEST(StopSignals, ASecondWatchAfterTheFirstEndedGetsTheSignals)
{
    { StopSignals first([] {}); }
    int stops = 0;
    StopSignals second([&stops] { ++stops; });
    std::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stops == 1; }, 5000));
}
