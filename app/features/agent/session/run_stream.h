#pragma once

#include "core/async/async.h"
#include "features/agent/data/agent_event_stream.h"
#include "features/agent/domain/agent_event.h"

#include <exception>
#include <functional>
#include <memory>

namespace quillory {

// Hands one run's events to the turn one at a time, in arrival order,
// waiting for each handler (also one that waits minutes for an approval)
// before the next. Events that arrive meanwhile queue in the event stream.
// Can be stopped at any moment; done() completes once.
class RunStream {
public:
    using OnEvent = std::function<Task<>(AgentEvent)>;
    using OnError = std::function<void(std::exception_ptr)>;

    // Starts reading at once.
    RunStream(std::shared_ptr<AgentEventStream> events, OnError onError, OnEvent onEvent);
    ~RunStream();
    RunStream(const RunStream&) = delete;
    RunStream& operator=(const RunStream&) = delete;

    // Stops the handling: the run is cancelled, queued events are skipped, a
    // handler already running runs to its end; done() completes at once.
    void stop();
    bool stopped() const;

    // Completes when the stream has ended and all its events are handled,
    // when handling failed, or when stop() was called.
    Task<> done() const;
    bool isDone() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace quillory
