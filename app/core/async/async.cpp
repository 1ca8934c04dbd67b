#include "core/async/async.h"

#include <QException>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <utility>

namespace quillory {

namespace {

void waitForBackgroundWork();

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

void settleBackgroundWorkAtQuit()
{
    static bool connected = false;
    if (std::exchange(connected, true))
        return;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { settleBackgroundWork(); });
}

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
