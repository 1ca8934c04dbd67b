/*
 * Exercises the coroutine layer: tasks that await delays, completers, signals, background work and
 * time-outs, and are started with spawn. Several tests step a fake scheduler by hand, so its time
 * moves only on advance, while those that need worker threads or the real scheduler turn the event
 * loop with spinUntil or settle the work. The coroutines report through a log or through pointers
 * to locals of the test body, which must therefore outlive the frames. Many of the coroutines hold
 * a FrameProbe, and the fixture checks after each test that the probe count is back at zero, so a
 * test must let its frames finish or cancel them before it returns.
 */
#include "core/async/async.h"

#include "event_loop_spin.h"

#include <QElapsedTimer>
#include <QException>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace quillory;

namespace {

// Lives in a coroutine frame: the count tells whether frames were freed.
struct FrameProbe {
    // A plain int without locking: probes belong in frames that start and end on one thread, and
    // the functions handed to inBackground hold none.
    static inline int live = 0;
    FrameProbe() { ++live; }
    // Copies count too, since the destructor also runs for them; otherwise one copied probe would
    // take the count below zero.
    FrameProbe(const FrameProbe&) { ++live; }
    ~FrameProbe() { --live; }
};

class AsyncLayer : public ::testing::Test {
protected:
    // A frame leaked by one test must not be charged to the next one.
    void SetUp() override { FrameProbe::live = 0; }
    // Runs after the locals of the test body are gone but while the fixture's scheduler still
    // lives, so a frame kept only by a pending fake timer still shows up here.
    void TearDown() override { EXPECT_EQ(FrameProbe::live, 0) << "a coroutine frame was not freed"; }
    FakeScheduler fake;
    std::vector<std::string> log;
    ErrorSink failOnError = [](std::exception_ptr e) { ADD_FAILURE() << "unexpected error: " << errorText(e).toStdString(); };
};

// Logs before and after one delay and returns the delay, so that a caller can check both the order
// and the sum. The name is taken by value because the caller's temporary string dies while this
// frame is suspended.
Task<int> leaf(std::vector<std::string>* log, std::string name, int ms, FakeScheduler* s)
{
    FrameProbe probe;
    log->push_back(name + " start");
    co_await delay(ms, {}, *s);
    log->push_back(name + " end");
    co_return ms;
}

// Each leaf starts only once the one before it has returned, so the delays add up: 30 + 10 + 20
// gives 60, both as elapsed fake time and as result.
Task<int> chain(std::vector<std::string>* log, FakeScheduler* s)
{
    FrameProbe probe;
    int total = co_await leaf(log, "a", 30, s);
    total += co_await leaf(log, "b", 10, s);
    total += co_await leaf(log, "c", 20, s);
    log->push_back("chain done");
    co_return total;
}

TEST_F(AsyncLayer, AChainOfAwaitsResumesInOrder)
{
    int total = 0;
    // The lambda captures nothing: its closure dies at the end of this statement while the
    // coroutine is still suspended, so whatever the body needs goes in as a parameter, which lives
    // in the frame.
    spawn([](Task<int> t, int* out) -> Task<> { *out = co_await t; }(chain(&log, &fake), &total), failOnError);
    // spawn has run the body up to its first suspension, without any turn of the event loop.
    EXPECT_EQ(log, (std::vector<std::string>{"a start"}));
    fake.advance(30);
    EXPECT_EQ(log.back(), "b start");
    // Goes from 30 to 60. The timer of b is due at 40, and only then does c ask for its 20, due at
    // 60. A timer created during advance must count from the moment it was created; counted from
    // 60 it would be due at 80 and the chain would not finish.
    fake.advance(30);
    EXPECT_EQ(log, (std::vector<std::string>{"a start", "a end", "b start", "b end", "c start", "c end", "chain done"}));
    EXPECT_EQ(total, 60);
}

// An owner with one job; its destruction cancels the job.
struct Owner {
    CancelSource jobs;
    int touched = 0;
};

// Selects the await that waitOn suspends on. A new kind needs a case there and a row in the table
// of the cancellation test.
enum class AwaitKind { Delay, Completer, Signal, Background, Timeout };

Task<> waitOn(AwaitKind kind, CancelToken token, FakeScheduler* s, QTimer* timer, Completer<int> completer,
              std::shared_ptr<Owner> unusedAfterCancel, std::vector<std::string>* log)
{
    FrameProbe probe;
    // The owner is held weakly: after the await it may be gone.
    std::weak_ptr<Owner> owner = unusedAfterCancel;
    // The parameter is part of the frame. Kept, it would hold the owner alive through the await,
    // and the caller's reset would neither destroy the owner nor cancel the job.
    unusedAfterCancel.reset();
    try {
        switch (kind) {
        case AwaitKind::Delay:
            co_await delay(1000, token, *s);
            break;
        case AwaitKind::Completer:
            co_await completer.future(token);
            break;
        case AwaitKind::Signal:
            co_await waitForSignal(timer, &QTimer::timeout, 1000, token, *s);
            break;
        case AwaitKind::Background:
            // The worker sleeps 20 ms of real time, so its result comes after the cancellation and
            // must find no one to resume.
            co_await inBackground([] { QThread::msleep(20); return 1; }, token);
            break;
        case AwaitKind::Timeout:
            // Two fake timers are pending here, the limit of 1000 and the work of 5000. Cancelling
            // the outer token has to stop both, although the work sees only the token t it is
            // given.
            co_await withTimeout(1000, [s](CancelToken t) { return delay(5000, t, *s); }, token, *s);
            break;
        }
    } catch (const Cancelled&) {
        log->push_back("cancelled");
        // Rethrown so that the task ends as cancelled and spawn sees it; swallowing it would run
        // on to the "resumed" entry below.
        throw;
    }
    log->push_back("resumed");
    if (auto o = owner.lock())
        ++o->touched;
}

// Runs waitOn once for each kind of await, destroys the owner while the body is suspended, then
// sets off what could have woken it. The log must hold the single "cancelled" entry before and
// after.
TEST_F(AsyncLayer, CancellingWhileSuspendedNeverResumesTheBodyAndFreesTheFrame)
{
    const std::pair<const char*, AwaitKind> kinds[] = {{"delay", AwaitKind::Delay},
                                                       {"completer", AwaitKind::Completer},
                                                       {"signal", AwaitKind::Signal},
                                                       {"background", AwaitKind::Background},
                                                       {"timeout", AwaitKind::Timeout}};
    for (const auto& [name, kind] : kinds) {
        log.clear();
        QTimer timer;
        Completer<int> completer;
        auto owner = std::make_shared<Owner>();
        int errors = 0;
        spawn(waitOn(kind, owner->jobs.token(), &fake, &timer, completer, owner, &log), [&](std::exception_ptr) { ++errors; });
        EXPECT_TRUE(log.empty()) << name;
        // The test held the last strong reference, because waitOn dropped its own before
        // suspending. The check that follows runs without a loop turn, so the cancellation must
        // unwind the frame inside this call.
        owner.reset(); // the owner dies: ~CancelSource cancels its jobs
        EXPECT_EQ(log, (std::vector<std::string>{"cancelled"})) << name;
        // Whatever would have resumed it later finds nobody waiting.
        fake.advance(10'000);
        completer.complete(1);
        timer.start(0);
        // The predicate is never true, so this just turns the loop for 50 ms, enough for the 20 ms
        // worker and the zero timer to deliver.
        spinUntil([] { return false; }, 50);
        EXPECT_EQ(log, (std::vector<std::string>{"cancelled"})) << name;
        EXPECT_EQ(errors, 0) << name << ": a cancellation is not an error";
        // Checked inside the loop as well as in TearDown, so that a leak is reported with the name
        // of its kind.
        EXPECT_EQ(FrameProbe::live, 0) << name;
        EXPECT_EQ(fake.pendingCount(), 0u) << name << ": timers of a cancelled await are stopped";
    }
}

TEST_F(AsyncLayer, ACompleterResumesEveryAwaiterInOrderAndAnAbandonedOneCancelsThem)
{
    Completer<QString> answer;
    // The awaiting side holds only the future, not the completer.
    auto await = [](Task<QString> future, std::vector<std::string>* log, std::string name) -> Task<> {
        FrameProbe probe;
        try {
            QString v = co_await future;
            log->push_back(name + ":" + v.toStdString());
        } catch (const Cancelled&) {
            log->push_back(name + ":cancelled");
        } catch (const std::exception& e) {
            log->push_back(name + ":" + e.what());
        }
    };
    // One completer hands out several futures; the log order shows that awaiters wake in the order
    // in which they began to wait.
    spawn(await(answer.future(), &log, "first"), failOnError);
    spawn(await(answer.future(), &log, "second"), failOnError);
    EXPECT_TRUE(answer.complete(QStringLiteral("approved")));
    EXPECT_FALSE(answer.complete(QStringLiteral("again"))); // settled once
    spawn(await(answer.future(), &log, "late"), failOnError);        // already complete: at once
    EXPECT_EQ(log, (std::vector<std::string>{"first:approved", "second:approved", "late:approved"}));

    log.clear();
    {
        Completer<QString> failing;
        spawn(await(failing.future(), &log, "f"), failOnError);
        failing.fail(std::make_exception_ptr(std::runtime_error("rejected")));
        // Declared inside the block and never settled. The frame waiting on its future must not
        // count as a holder of the completer, or leaving the block would not cancel it.
        Completer<QString> dropped;
        spawn(await(dropped.future(), &log, "d"), failOnError);
    } // `dropped` goes away without an answer
    EXPECT_EQ(log, (std::vector<std::string>{"f:rejected", "d:cancelled"}));
}

TEST_F(AsyncLayer, WithTimeoutGivesTheResultOrATimeoutAndCancelsTheWorkOnTimeout)
{
    struct Case {
        std::int64_t workMs;
        std::int64_t limitMs;
        std::string expected;
    };
    // The limit is 100, with work ending one before it and one after. For 101 the limit fires
    // first at 100, the work's delay throws Cancelled and sets the flag, and the caller gets
    // TimeoutError.
    const Case cases[] = {{10, 100, "value 10"}, {99, 100, "value 99"}, {101, 100, "timeout"}, {5000, 100, "timeout"}};
    for (const Case& k : cases) {
        std::string outcome;
        bool workCancelled = false;
        spawn(
            [](Case k, FakeScheduler* s, std::string* outcome, bool* workCancelled) -> Task<> {
                FrameProbe probe;
                try {
                    // The inner lambda refers to k by reference. That holds because k is a
                    // parameter in this frame, which stays suspended until the await ends.
                    const int v = co_await withTimeout(
                        k.limitMs,
                        [&k, s, workCancelled](CancelToken t) -> Task<int> {
                            try {
                                co_await delay(k.workMs, t, *s);
                            } catch (const Cancelled&) {
                                *workCancelled = true;
                                // The work must still end as cancelled; without the rethrow it
                                // would go on to return a value.
                                throw;
                            }
                            co_return int(k.workMs);
                        },
                        {}, *s);
                    *outcome = "value " + std::to_string(v);
                } catch (const TimeoutError&) {
                    *outcome = "timeout";
                }
            }(k, &fake, &outcome, &workCancelled),
            failOnError);
        // Passes the limit in all cases but not the work of 5000, whose timer can then be gone
        // only because the time-out cancelled it.
        fake.advance(1000);
        EXPECT_EQ(outcome, k.expected) << k.workMs << "/" << k.limitMs;
        EXPECT_EQ(workCancelled, k.expected == "timeout") << k.workMs << "/" << k.limitMs;
        EXPECT_EQ(fake.pendingCount(), 0u);
    }
}

// Carries a field of its own, so the tests can tell that the exception arrives with its full type
// and not cut down to a base.
struct ReviewRefused : AppException {
    ReviewRefused(QString msg, int code) : AppException(std::move(msg)), code(code) {}
    int code;
};

TEST_F(AsyncLayer, InBackgroundRunsOnAWorkerAndBringsBackTheResultOrTheVeryException)
{
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    // The worker writes workerThread and the resumed frame writes the rest. The test waits for
    // done, which is set last, before it reads the other fields.
    struct Outcome {
        bool done = false;
        Qt::HANDLE workerThread = nullptr;
        Qt::HANDLE resumedThread = nullptr;
        int value = 0;
        std::string error;
        int code = 0;
    };
    auto run = [](std::function<int(Qt::HANDLE*)> fn, Outcome* out) -> Task<> {
        FrameProbe probe;
        try {
            out->value = co_await inBackground([fn, out] { return fn(&out->workerThread); });
        } catch (const ReviewRefused& e) {
            out->error = e.message().toStdString();
            out->code = e.code;
        } catch (const std::exception& e) {
            out->error = std::string("other: ") + e.what();
        }
        out->resumedThread = QThread::currentThreadId();
        out->done = true;
    };

    Outcome ok, thrown, wrapped;
    spawn(run([](Qt::HANDLE* t) { *t = QThread::currentThreadId(); return 42; }, &ok), failOnError);
    // The return type is written out because a body that only throws would be deduced as void and
    // would not fit the int function.
    spawn(run([](Qt::HANDLE*) -> int { throw ReviewRefused(QStringLiteral("Esportazione sospesa"), 7); }, &thrown), failOnError);
    // Qt's wrapper holds the real exception inside. The layer has to unwrap it, so the frame
    // catches ReviewRefused with "inner" and 9.
    spawn(run([](Qt::HANDLE*) -> int { throw QUnhandledException(std::make_exception_ptr(ReviewRefused(QStringLiteral("inner"), 9))); },
              &wrapped),
          failOnError);
    ASSERT_TRUE(spinUntil([&] { return ok.done && thrown.done && wrapped.done; }));

    EXPECT_EQ(ok.value, 42);
    EXPECT_NE(ok.workerThread, mainThread);
    EXPECT_EQ(ok.resumedThread, mainThread);
    EXPECT_EQ(thrown.error, "Esportazione sospesa");
    EXPECT_EQ(thrown.code, 7);
    EXPECT_EQ(thrown.resumedThread, mainThread);
    EXPECT_EQ(wrapped.error, "inner");
    EXPECT_EQ(wrapped.code, 9);
}

TEST_F(AsyncLayer, SettlingTheBackgroundWorkLeavesNothingRunningNorSuspended)
{
    // A chain: each result starts the next job, as a render starts a decode.
    struct Chain {
        int finished = 0;
        bool alive = false;
    };
    auto chain = [](Chain* out) -> Task<> {
        FrameProbe probe;
        out->alive = true;
        // The next job is queued only after the previous result has resumed this frame, so waiting
        // once for the pool to empty would stop after the first of three steps.
        for (int step = 0; step < 3; ++step)
            co_await inBackground([] { QThread::msleep(30); });
        ++out->finished;
        out->alive = false;
    };
    Chain a, b;
    spawn(chain(&a), failOnError);
    spawn(chain(&b), failOnError);
    ASSERT_TRUE(a.alive && b.alive);
    // No event loop turns from here on: the program's loop has ended.
    settleBackgroundWork();
    EXPECT_EQ(a.finished, 1);
    EXPECT_EQ(b.finished, 1);
    EXPECT_EQ(backgroundPool()->activeThreadCount(), 0);
}

TEST_F(AsyncLayer, SettlingTheRemainingWorkEndsEveryFrameTheEndedLoopLeftSuspended)
{
    // What a frame waits on when the program's loop ends for good: each
    // wakes through the loop (a zero timer, a queued result, a due timer, a
    // cancellation of its owner), and none of them comes by itself now.
    const int before = suspendedAwaits();
    CancelSource owner;
    int ended = 0;
    auto yields = [](int* ended) -> Task<> {
        FrameProbe probe;
        for (int i = 0; i < 3; ++i)
            co_await yieldToEventLoop();
        ++*ended;
    };
    auto worker = [](int* ended) -> Task<> {
        FrameProbe probe;
        co_await inBackground([] { QThread::msleep(20); });
        co_await yieldToEventLoop();
        ++*ended;
    };
    auto timer = [](int* ended) -> Task<> {
        FrameProbe probe;
        co_await delay(5);
        ++*ended;
    };
    auto owned = [](int* ended, CancelToken token) -> Task<> {
        FrameProbe probe;
        try {
            co_await delay(60'000, token);
        } catch (const Cancelled&) {
            // Swallows the cancellation to count it, which brings ended to 4: three frames that
            // finish normally and this one.
            ++*ended;
        }
    };
    spawn(yields(&ended), failOnError);
    spawn(worker(&ended), failOnError);
    spawn(timer(&ended), failOnError);
    spawn(owned(&ended, owner.token()), failOnError);
    auto* later = new QObject();
    QPointer<QObject> deleted(later);
    later->deleteLater();
    EXPECT_EQ(suspendedAwaits(), before + 4);

    // Needed because the delay of 60,000 ms is far beyond the 5000 ms bound given to the settling
    // below.
    owner.cancel();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(settleRemainingWork(5000));
    // Settling must return once nothing is left suspended, not sit out its bound.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(ended, 4);
    EXPECT_EQ(suspendedAwaits(), before);
    EXPECT_FALSE(deleted) << "what was left to be deleted later is gone";

    // An await nobody will ever settle does not hold up the end past the bound.
    OneShot<void> never;
    spawn([](OneShot<void> shot) -> Task<> {
        FrameProbe probe;
        co_await shot;
    }(never), failOnError);
    clock.restart();
    EXPECT_FALSE(settleRemainingWork(50));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(suspendedAwaits(), before + 1);
    // Resumes the frame through the copy it holds of the shot, so the copies share one state.
    // Without this the frame would outlive the test and fail TearDown.
    never.resolve();
    EXPECT_EQ(suspendedAwaits(), before);
}

TEST_F(AsyncLayer, SpawnHandsFailuresToItsSinkButNotCancellations)
{
    std::vector<std::string> sunk;
    // Collects instead of failing, so that the final comparison shows exactly which of the four
    // tasks reached the sink.
    ErrorSink sink = [&](std::exception_ptr e) { sunk.push_back(errorText(e).toStdString()); };
    spawn([]() -> Task<> { co_return; }(), sink);
    // The co_return that is never reached makes this lambda a coroutine. Without it the throw
    // would leave the call itself, before spawn had a task.
    spawn([]() -> Task<int> { throw ReviewRefused(QStringLiteral("Servizio non raggiungibile"), 1); co_return 0; }(), sink);
    spawn([]() -> Task<> { throw Cancelled(); co_return; }(), sink);
    CancelSource source;
    spawn([](CancelToken t, FakeScheduler* s) -> Task<> { co_await delay(100, t, *s); throw std::runtime_error("late"); }(source.token(), &fake),
          sink);
    // Cancels while the delay is pending, so the "late" error is never thrown even though the time
    // then passes.
    source.cancel();
    fake.advance(100);
    EXPECT_EQ(sunk, (std::vector<std::string>{"Servizio non raggiungibile"}));
}

// The two signals cover both result shapes: several arguments arrive as a tuple, a single one as
// the bare value. Since Q_OBJECT stands in a source file, the moc output is included at the end.
class Emitter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void progress(int percent, const QString& label);
    void line(const QString& text);
};

TEST_F(AsyncLayer, WaitForSignalGivesTheArgumentsOrNothingOnTimeOutAndDeletedSender)
{
    auto emitter = std::make_unique<Emitter>();
    std::optional<std::tuple<int, QString>> progress;
    // Preset to a value, so that an empty result can only have been written by the await.
    std::optional<QString> line = QStringLiteral("unset");
    bool lineDone = false, progressDone = false;
    spawn(
        [](Emitter* e, FakeScheduler* s, std::optional<std::tuple<int, QString>>* out, bool* done) -> Task<> {
            FrameProbe probe;
            *out = co_await waitForSignal(e, &Emitter::progress, 1000, {}, *s);
            *done = true;
        }(emitter.get(), &fake, &progress, &progressDone),
        failOnError);
    emit emitter->progress(40, QStringLiteral("upload"));
    emit emitter->progress(80, QStringLiteral("again")); // the connection was one-shot
    ASSERT_TRUE(progressDone);
    EXPECT_EQ(progress, std::make_tuple(40, QStringLiteral("upload")));

    spawn(
        [](Emitter* e, FakeScheduler* s, std::optional<QString>* out, bool* done) -> Task<> {
            FrameProbe probe;
            *out = co_await waitForSignal(e, &Emitter::line, 500, {}, *s);
            *done = true;
        }(emitter.get(), &fake, &line, &lineDone),
        failOnError);
    // One short of the limit of 500, then the last one: the wait must end at 500 and not before.
    fake.advance(499);
    EXPECT_FALSE(lineDone);
    fake.advance(1);
    EXPECT_TRUE(lineDone);
    EXPECT_EQ(line, std::nullopt);

    lineDone = false;
    line = QStringLiteral("unset");
    spawn(
        [](Emitter* e, FakeScheduler* s, std::optional<QString>* out, bool* done) -> Task<> {
            FrameProbe probe;
            *out = co_await waitForSignal(e, &Emitter::line, -1, {}, *s);
            *done = true;
        }(emitter.get(), &fake, &line, &lineDone),
        failOnError);
    // No fake time passes in this part, so only the destruction of the sender can end the wait.
    emitter.reset(); // a deleted sender resumes the awaiter instead of leaving it hanging
    EXPECT_TRUE(lineDone);
    EXPECT_EQ(line, std::nullopt);
}

TEST_F(AsyncLayer, ASignalQueuedJustBeforeTheTimeOutIsDroppedSafely)
{
    Emitter emitter;
    std::optional<QString> line = QStringLiteral("unset");
    int resumes = 0;
    spawn(
        [](Emitter* e, FakeScheduler* s, std::optional<QString>* out, int* resumes) -> Task<> {
            FrameProbe probe;
            *out = co_await waitForSignal(e, &Emitter::line, 100, {}, *s);
            ++*resumes;
        }(&emitter, &fake, &line, &resumes),
        failOnError);
    // Emitted from another thread: delivered through the event queue later.
    QThread* worker = QThread::create([&emitter] { emit emitter.line(QStringLiteral("queued")); });
    worker->start();
    // Blocks this thread without turning its loop, so the signal has surely been emitted but its
    // delivery is still queued when the time-out fires.
    worker->wait();
    delete worker;
    fake.advance(100); // the time-out wins while the emission is still queued
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(line, std::nullopt);
    spinUntil([] { return false; }, 30); // deliver whatever was queued
    // A second resume would touch a frame that has already finished.
    EXPECT_EQ(resumes, 1);
}

TEST_F(AsyncLayer, AJobSlotCancelsTheJobItsNewJobReplaces)
{
    auto job = [](std::string name, CancelToken t, FakeScheduler* s, std::vector<std::string>* log) -> Task<> {
        FrameProbe probe;
        co_await delay(100, t, *s);
        log->push_back(name);
    };
    {
        // The first job is due at 100 but is replaced at 50. The second, started at 50, ends at
        // 150, which the next advance reaches. The third would be due at 250 and is cancelled when
        // the slot is destroyed.
        JobSlot slot;
        spawn(job("first", slot.restart(), &fake, &log), failOnError);
        fake.advance(50);
        spawn(job("second", slot.restart(), &fake, &log), failOnError);
        fake.advance(100);
        spawn(job("third", slot.restart(), &fake, &log), failOnError);
    } // the owner goes: its last job is cancelled too
    fake.advance(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
}

TEST_F(AsyncLayer, DelayOnTheRealSchedulerResumesFromTheEventLoop)
{
    bool done = false;
    spawn([](bool* done) -> Task<> { co_await delay(1); *done = true; }(&done), failOnError);
    // Even a delay of 1 ms must not resume inside spawn; it takes a turn of the real loop.
    EXPECT_FALSE(done);
    EXPECT_TRUE(spinUntil([&] { return done; }));
}

} // namespace

#include "async_test.moc"
