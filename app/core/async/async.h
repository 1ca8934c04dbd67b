#pragma once

// Coroutines on the Qt event loop: QCoro::Task plus the few things QCoro
// lacks here (cancellation, time-outs that are safe, error sinks, background
// work that keeps its exception's type).
//
//   Task<QByteArray> MyService::load(QString path, CancelToken token)   // parameters by value
//   {
//       co_await delay(300, token);                                 // throws Cancelled when cancelled
//       auto read = [path] { return readAll(path); };   // named: see the rule below
//       QByteArray bytes = co_await inBackground(std::move(read), token);
//       auto r = co_await withTimeout(10'000, [](CancelToken t) { return fetch(t); }, token);
//       co_return bytes;
//   }
//
//   spawn(job(), [](std::exception_ptr e) { qDebug() << errorText(e); });  // fire and forget
//   auto value = co_await waitForSignal(process, &QProcess::finished, 3000); // nullopt on time-out
//
// Rules: a coroutine holds no raw pointer or reference to anything that can
// die while it is suspended (keep shared/weak pointers or a QPointer and
// check them after each await); every task is awaited or goes through spawn;
// never QCoro::waitFor (it hangs on a throwing task) nor a nested exec().
// Every await here takes a CancelToken and a Scheduler (fake in tests).
// GCC 12: a temporary with a destructor (a capturing lambda, a QByteArray)
// built inside a co_await expression can be destroyed twice, which breaks
// shared data behind it. Bind such arguments to a named local first.

#include "core/async/cancel_token.h"
#include "core/async/completer.h"
#include "core/async/one_shot.h"
#include "core/async/scheduler.h"
#include "core/state/app_exception.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>

namespace quillory {

template<typename T = void>
using Task = QCoro::Task<T>;

// The time limit of an await ran out. Callers usually turn it into their own
// failure with their own text.
class TimeoutError : public AppException {
public:
    explicit TimeoutError(const QString& message = QStringLiteral("timed out")) : AppException(message) {}
};

using ErrorSink = std::function<void(std::exception_ptr)>;

// The exception a worker really threw: QtConcurrent hands on foreign
// exceptions wrapped in QUnhandledException; this takes the wrapper off.
std::exception_ptr unwrapException(std::exception_ptr error);

// Resumes on a later turn of the event loop, so that input, painting and
// timers get their turn in the middle of a long piece of work.
Task<> yieldToEventLoop();

// Sleeps on the scheduler; throws Cancelled when the token fires first.
Task<> delay(std::int64_t ms, CancelToken token = {}, Scheduler& scheduler = Scheduler::system());

// The pool inBackground runs on. Not Qt's global pool: Qt's own image
// drawing hands slices of its work to that one and waits for them on the
// interface thread, so our long jobs there would stall painting.
QThreadPool* backgroundPool();

// Ends the background work before the program does: waits for every job on
// backgroundPool() and hands each result to the work that awaits it, again
// while that work starts more, so that nothing is left running (a render
// uses the application's fonts) or suspended when the application object
// goes. On the interface thread, once no event loop runs.
void settleBackgroundWork();

// The last step of the program's end, once its event loop has stopped for
// good and the owners of the work under way have cancelled it (its state
// container has ended): the background results, the calls posted meanwhile,
// the timers that come due and the deletions asked for run, round after
// round, until no await of ours is left suspended, so that every frame has
// ended and freed what it held. Gives up after boundMs (false) rather than
// hold up the exit. On the interface thread.
bool settleRemainingWork(std::int64_t boundMs);

// Settles the background work each time the application's event loop ends
// (QCoreApplication::aboutToQuit), while the application and its windows
// are still whole. The program's entry calls it once.
void settleBackgroundWorkAtQuit();

namespace detail {

template<typename T>
Task<> settleFrom(Task<T> task, OneShot<T> shot)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            shot.resolve();
        } else {
            shot.resolve(co_await task);
        }
    } catch (...) {
        shot.reject(std::current_exception());
    }
}

template<typename T>
Task<> sinkErrors(Task<T> task, ErrorSink onError)
{
    try {
        co_await task;
    } catch (...) {
        auto error = std::current_exception();
        if (isCancellation(error))
            co_return;
        if (onError)
            onError(error);
        else
            qWarning("Quillory: unhandled error in a background task: %s", qPrintable(errorText(error)));
    }
}

void postToMainThread(std::function<void()> fn);

} // namespace detail

// Runs a started task to its end without awaiting it. Its failure goes to
// onError (Cancelled is dropped: a cancellation is not an error); with no
// sink it is written to the debug output, never lost.
template<typename T>
void spawn(Task<T> task, ErrorSink onError)
{
    // The driver's frame frees itself when the task ends.
    detail::sinkErrors(std::move(task), std::move(onError));
}

// Races the task against a timer: throws TimeoutError when ms pass first, or
// Cancelled when the token fires first. The task cannot be stopped from
// outside: it runs on and its result is dropped. Prefer the overload below,
// which cancels the work on time-out.
template<typename T>
Task<T> withTimeout(Task<T> task, std::int64_t ms, CancelToken token = {}, Scheduler& scheduler = Scheduler::system())
{
    OneShot<T> shot;
    detail::settleFrom(std::move(task), shot);
    TimerHandle timer;
    if (!shot.isSettled())
        timer = scheduler.start(ms, [shot] { shot.reject(std::make_exception_ptr(TimeoutError())); });
    auto reg = token.onCancel([shot] { shot.reject(std::make_exception_ptr(Cancelled())); });
    co_return co_await shot;
}

// The work gets a token that is cancelled on time-out and with the outer token.
template<typename F, typename T = typename std::invoke_result_t<F, CancelToken>::value_type>
Task<T> withTimeout(std::int64_t ms, F work, CancelToken token = {}, Scheduler& scheduler = Scheduler::system())
{
    auto inner = std::make_shared<CancelSource>(token);
    OneShot<T> shot;
    detail::settleFrom(work(inner->token()), shot);
    TimerHandle timer;
    if (!shot.isSettled())
        timer = scheduler.start(ms, [shot, inner] {
            shot.reject(std::make_exception_ptr(TimeoutError()));
            inner->cancel();
        });
    auto reg = token.onCancel([shot] { shot.reject(std::make_exception_ptr(Cancelled())); });
    struct CancelOnExit {
        std::shared_ptr<CancelSource> source;
        ~CancelOnExit() { source->cancel(); }
    } guard{inner};
    co_return co_await shot;
}

// Runs fn on a worker thread of backgroundPool() and resumes on the event-loop
// thread with its result, or with the very exception it threw (type and
// fields kept). fn must own copies of what it uses. A cancelled token
// resumes at once with Cancelled; the worker's late result is dropped.
template<typename F, typename R = std::invoke_result_t<F>>
Task<R> inBackground(F fn, CancelToken token = {})
{
    token.throwIfCancelled();
    OneShot<R> shot;
    (void)QtConcurrent::run(backgroundPool(), [fn = std::move(fn), shot]() mutable {
        std::shared_ptr<std::optional<std::conditional_t<std::is_void_v<R>, bool, R>>> result =
            std::make_shared<std::optional<std::conditional_t<std::is_void_v<R>, bool, R>>>();
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
                result->emplace(true);
            } else {
                result->emplace(fn());
            }
        } catch (...) {
            error = unwrapException(std::current_exception());
        }
        detail::postToMainThread([shot, result, error] {
            if (error)
                shot.reject(error);
            else if constexpr (std::is_void_v<R>)
                shot.resolve();
            else
                shot.resolve(std::move(**result));
        });
    });
    auto reg = token.onCancel([shot] { shot.reject(std::make_exception_ptr(Cancelled())); });
    co_return co_await shot;
}

namespace detail {

template<typename... A>
struct ArgList {};

// Qt's private-signal tag is an empty class at the end of the parameters.
template<typename List, typename... Kept>
struct StripPrivate;
template<typename... Kept>
struct StripPrivate<ArgList<>, Kept...> {
    using type = ArgList<Kept...>;
};
template<typename Last, typename... Kept>
struct StripPrivate<ArgList<Last>, Kept...> {
    using type = std::conditional_t<std::is_empty_v<Last> && std::is_class_v<Last>, ArgList<Kept...>, ArgList<Kept..., Last>>;
};
template<typename First, typename Second, typename... Rest, typename... Kept>
struct StripPrivate<ArgList<First, Second, Rest...>, Kept...> : StripPrivate<ArgList<Second, Rest...>, Kept..., First> {};

template<typename Sig>
struct SignalArgs;
template<typename C, typename... A>
struct SignalArgs<void (C::*)(A...)> {
    using type = typename StripPrivate<ArgList<std::remove_cvref_t<A>...>>::type;
};

template<typename List>
struct SignalResult;
template<>
struct SignalResult<ArgList<>> {
    using type = bool;
    template<typename... Ignored>
    static type make(Ignored&&...) { return true; }
    static type none() { return false; }
};
template<typename A>
struct SignalResult<ArgList<A>> {
    using type = std::optional<A>;
    template<typename X, typename... Rest>
    static type make(X&& x, Rest&&...) { return type(std::forward<X>(x)); }
    static type none() { return std::nullopt; }
};
template<typename... A>
struct SignalResult<ArgList<A...>> {
    using type = std::optional<std::tuple<A...>>;
    template<typename... X>
    static type make(X&&... x)
    {
        // Trailing extras (the private-signal tag) are left out.
        return makeFirst(std::forward_as_tuple(std::forward<X>(x)...), std::index_sequence_for<A...>{});
    }
    template<typename Tuple, std::size_t... I>
    static type makeFirst(Tuple&& t, std::index_sequence<I...>) { return type(std::tuple<A...>(std::get<I>(t)...)); }
    static type none() { return std::nullopt; }
};

} // namespace detail

// Awaits the next emission of a signal, through a one-shot connection and a
// timer that both belong to this await (safe against a signal queued just
// before the time-out, and against a sender deleted meanwhile).
// Result: for a signal without arguments, true when it came; with one
// argument, that argument; with more, a tuple. Time-out (ms >= 0) and a
// deleted sender give false / nullopt. Cancellation throws Cancelled.
template<typename Sender, typename Signal>
auto waitForSignal(Sender* sender, Signal signal, std::int64_t timeoutMs = -1, CancelToken token = {},
                   Scheduler& scheduler = Scheduler::system())
    -> Task<typename detail::SignalResult<typename detail::SignalArgs<Signal>::type>::type>
{
    using Result = detail::SignalResult<typename detail::SignalArgs<Signal>::type>;
    using Value = typename Result::type;
    token.throwIfCancelled();
    if (!sender)
        co_return Result::none();
    OneShot<Value> shot;
    // Receiver of both connections; deleting it ends them, and Qt drops calls
    // already queued for it.
    std::unique_ptr<QObject, void (*)(QObject*)> receiver(new QObject(), [](QObject* o) { o->deleteLater(); });
    auto connections = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
    auto disconnectBoth = [connections] {
        QObject::disconnect(connections->first);
        QObject::disconnect(connections->second);
    };
    connections->first = QObject::connect(sender, signal, receiver.get(), [shot, disconnectBoth](auto&&... args) {
        disconnectBoth();
        shot.resolve(Result::make(std::forward<decltype(args)>(args)...));
    });
    connections->second = QObject::connect(sender, &QObject::destroyed, receiver.get(), [shot, disconnectBoth] {
        disconnectBoth();
        shot.resolve(Result::none());
    });
    TimerHandle timer;
    if (timeoutMs >= 0)
        timer = scheduler.start(timeoutMs, [shot, disconnectBoth] {
            disconnectBoth();
            shot.resolve(Result::none());
        });
    auto reg = token.onCancel([shot, disconnectBoth] {
        disconnectBoth();
        shot.reject(std::make_exception_ptr(Cancelled()));
    });
    co_return co_await shot;
}

} // namespace quillory
