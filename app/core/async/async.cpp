#include "core/async/async.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QException>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <utility>

namespace quillory {

namespace {

void waitForBackgroundWork();

std::atomic<int> suspendedCount{0};

struct OwnPool {
    OwnPool()
    {
        pool.setObjectName(QStringLiteral("quillory-background"));
        pool.setMaxThreadCount(QThread::idealThreadCount());
        // As Qt does for its global pool: no job outlives the application
        // (a render uses its fonts).
        qAddPostRoutine(waitForBackgroundWork);
    }
    QThreadPool pool;
};

Q_GLOBAL_STATIC(OwnPool, ownPool)

void waitForBackgroundWork()
{
    if (OwnPool* own = ownPool())
        own->pool.waitForDone();
}

} // namespace

QThreadPool* backgroundPool()
{
    OwnPool* own = ownPool();
    return own ? &own->pool : QThreadPool::globalInstance();
}

void settleBackgroundWork()
{
    // Bounded: work that keeps starting more is not waited for forever.
    for (int round = 0; round < 16; ++round) {
        backgroundPool()->waitForDone();
        // The workers' results are queued calls to the interface thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (backgroundPool()->activeThreadCount() == 0)
            return;
    }
}

bool settleRemainingWork(std::int64_t boundMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        settleBackgroundWork();
        // Posted calls and due timers (a yield's zero timer, a reply's
        // queued resume); input is of no one's interest any more.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // What was left to be deleted later, which no loop will do now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (suspendedAwaits() == 0 && backgroundPool()->activeThreadCount() == 0)
            return true;
        if (clock.elapsed() >= boundMs)
            return false;
        QThread::msleep(1);
    }
}

void settleBackgroundWorkAtQuit()
{
    static bool connected = false;
    if (std::exchange(connected, true))
        return;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { settleBackgroundWork(); });
}

int suspendedAwaits() { return suspendedCount.load(); }

namespace detail {

void countSuspendedAwait(int delta) { suspendedCount.fetch_add(delta); }

} // namespace detail

std::exception_ptr unwrapException(std::exception_ptr error)
{
    // Nested wrappers are possible when a worker itself waited on a future.
    for (int i = 0; i < 8 && error; ++i) {
        try {
            std::rethrow_exception(error);
        } catch (const QUnhandledException& wrapped) {
            if (!wrapped.exception())
                return error;
            error = wrapped.exception();
        } catch (...) {
            return error;
        }
    }
    return error;
}

Task<> delay(std::int64_t ms, CancelToken token, Scheduler& scheduler)
{
    token.throwIfCancelled();
    OneShot<void> shot;
    TimerHandle timer = scheduler.start(ms, [shot] { shot.resolve(); });
    auto reg = token.onCancel([shot] { shot.reject(std::make_exception_ptr(Cancelled())); });
    co_await shot;
}

Task<> yieldToEventLoop()
{
    OneShot<void> shot;
    // A zero timer, not a posted call: Qt runs posted calls ahead of due
    // timers, so a chain of them would starve the timers for two slices.
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [shot, timer] {
        shot.resolve();
        timer->deleteLater();
    });
    timer->start(0);
    co_await shot;
}

namespace detail {

void postToMainThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return; // shutting down: nobody is left to resume
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

} // namespace detail
} // namespace quillory
