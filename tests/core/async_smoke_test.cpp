/*
 * Runs the coroutine helpers one after another in a single task, partly on fake time and partly on
 * the real event loop, and checks the sum of their results.
 */
#include "core/async/async.h"

#include "event_loop_spin.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace quillory;

namespace {
Task<int> work(CancelToken t)
{
    co_await delay(5, t);
    co_return 3;
}
} // namespace

TEST(AsyncSmoke, EveryHelperCompiles)
{
    FakeScheduler fake;
    Completer<int> answer;
    int got = 0;
    spawn(
        [](Completer<int> a, int* out, FakeScheduler* f) -> Task<> {
            *out = co_await a.future();
            *out += co_await withTimeout(10, [f](CancelToken t) -> Task<int> {
                // Due at 5, before the timeout of 10 on the same fake scheduler, so the value 3
                // comes through.
                co_await delay(5, t, *f);
                co_return 3;
            }, {}, *f);
            *out += co_await withTimeout(work({}), 10000, {});
            *out += co_await inBackground([] { return 1; });
            QTimer timer;
            timer.start(1);
            bool fired = co_await waitForSignal(&timer, &QTimer::timeout, 1000);
            *out += fired ? 1 : 0;
        }(answer, &got, &fake),
        [](std::exception_ptr) {});
    // Has to come before the advance, because the fake delay starts after this answer is received.
    answer.complete(10);
    fake.advance(5);
    spinUntil([&] { return got >= 18; });
    // 10 from the answer, 3 from each timed task, 1 from the background and 1 for the signal.
    EXPECT_EQ(got, 18);
}
