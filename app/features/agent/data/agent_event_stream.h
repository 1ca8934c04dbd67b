#pragma once

#include "core/async/async.h"
#include "features/agent/domain/agent_event.h"

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// The events of one run, read one at a time:
//
//   std::shared_ptr<AgentEventStream> events = client.run(request);  // nothing sent yet
//   while (std::optional<AgentEvent> e = co_await events->next()) { ... }  // the first next() sends
//   events->cancel();   // or drop the stream: the request is aborted, nothing more arrives
//
// The body is read on while the consumer is busy with an event, so the
// service's keep-alive bytes keep the run from falling silent. The stream
// ends exactly once: by the end of the body, by one client-side failure, or
// by cancellation.
class AgentEventStream {
public:
    // The producer's side, handed to the function that starts the run.
    class Sink {
    public:
        // Adds an event unless the stream was cancelled or has ended.
        void add(AgentEvent event);
        // Ends the stream (after the events already added).
        void end();
        bool isCancelled() const;
        bool isEnded() const;
        // Runs fn at once on cancellation (to abort the request); reset with an empty function.
        void setOnCancel(std::function<void()> fn);

    private:
        friend class AgentEventStream;
        struct State;
        explicit Sink(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };

    using Start = std::function<void(std::shared_ptr<Sink>)>;

    // start runs on the first next(), once.
    explicit AgentEventStream(Start start);
    // A stream that holds these events and then ends (nothing is sent).
    static std::shared_ptr<AgentEventStream> ofEvents(std::vector<AgentEvent> events);
    ~AgentEventStream();
    AgentEventStream(const AgentEventStream&) = delete;
    AgentEventStream& operator=(const AgentEventStream&) = delete;

    // The next event in line order, or none once the stream has ended or was
    // cancelled. One awaiter at a time.
    Task<std::optional<AgentEvent>> next();

    // Stops the run: aborts the request if it is open; nothing more is delivered.
    void cancel();

    bool isStarted() const;

private:
    std::shared_ptr<Sink::State> m_state;
};

} // namespace quillory
