/*
 * Pulls events from a stream in a coroutine loop and awaits the handler of one before asking for
 * the next. The object and the loop share one State, whose stopped flag is checked again after a
 * read, so an event arriving after stop() is dropped. The done completer is completed by stop() or
 * at the loop's end.
 */
#include "features/agent/session/run_stream.h"

#include "core/async/completer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

namespace quillory {

struct RunStream::State {
    std::shared_ptr<AgentEventStream> events;
    OnError onError;
    OnEvent onEvent;
    Completer<> done;
    bool stopped = false;

    void stop()
    {
        if (stopped)
            return;
        // Set before cancel(), so a read that fails because of the cancel finds the flag and
        // reports no error.
        stopped = true;
        events->cancel();
        done.complete();
    }
};

namespace {

// Handling buffered events one after another never returns to the event
// loop; after this much work in one go the loop gets a turn (input, paint,
// timers) before the next event.
constexpr qint64 kSliceMs = 2;

Task<> drive(std::shared_ptr<RunStream::State> state)
{
    QElapsedTimer slice;
    slice.start();
    while (!state->stopped) {
        std::optional<AgentEvent> event;
        try {
            Task<std::optional<AgentEvent>> reading = state->events->next();
            event = co_await std::move(reading);
        } catch (...) {
            if (!state->stopped && state->onError)
                state->onError(std::current_exception());
            break;
        }
        if (!event || state->stopped)
            break;
        try {
            Task<> handling = state->onEvent(std::move(*event));
            co_await std::move(handling);
        } catch (...) {
            if (!state->stopped) {
                if (state->onError)
                    state->onError(std::current_exception());
                // Has to follow onError; it cancels the run, whose remaining events this loop will
                // not read.
                state->stop();
            }
            break;
        }
        if (slice.elapsed() >= kSliceMs) {
            Task<> yielding = yieldToEventLoop();
            co_await std::move(yielding);
            // Restarted after the yield, so time spent in the event loop is not charged to the
            // next slice.
            slice.restart();
        }
    }
    state->done.complete();
}

} // namespace

RunStream::RunStream(std::shared_ptr<AgentEventStream> events, OnError onError, OnEvent onEvent)
    : state_(std::make_shared<State>())
{
    state_->events = std::move(events);
    state_->onError = std::move(onError);
    state_->onEvent = std::move(onEvent);
    // The callbacks must be set before this, as the loop uses them. It holds its own reference to
    // the state, so destroying the RunStream does not stop it.
    spawn(drive(state_), [](std::exception_ptr error) {
        qWarning("Quillory: run stream failed: %s", qPrintable(errorText(error)));
    });
}

RunStream::~RunStream() = default;

void RunStream::stop() { state_->stop(); }

bool RunStream::stopped() const { return state_->stopped; }

Task<> RunStream::done() const { return state_->done.future(); }

bool RunStream::isDone() const { return state_->done.isCompleted(); }

} // namespace quillory
