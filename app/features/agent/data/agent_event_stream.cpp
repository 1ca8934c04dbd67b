#include "features/agent/data/agent_event_stream.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace quillory {

struct AgentEventStream::Sink::State {
    Start start;
    bool started = false;
    bool ended = false;
    bool cancelled = false;
    std::deque<AgentEvent> queue;
    std::optional<OneShot<void>> waiter; // the consumer, suspended in next()
    std::function<void()> onCancel;

    void wake()
    {
        if (!waiter)
            return;
        // Resume the consumer on a fresh turn of the event loop, never inside
        // the producer: the consumer may drop the stream and with it the
        // producer's request.
        OneShot<void> shot = *waiter;
        waiter.reset();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [shot] { shot.resolve(); }, Qt::QueuedConnection);
    }
};

void AgentEventStream::Sink::add(AgentEvent event)
{
    if (m_state->cancelled || m_state->ended)
        return;
    m_state->queue.push_back(std::move(event));
    m_state->wake();
}

void AgentEventStream::Sink::end()
{
    if (m_state->ended)
        return;
    m_state->ended = true;
    m_state->onCancel = nullptr;
    m_state->wake();
}

bool AgentEventStream::Sink::isCancelled() const { return m_state->cancelled; }
bool AgentEventStream::Sink::isEnded() const { return m_state->ended; }

void AgentEventStream::Sink::setOnCancel(std::function<void()> fn) { m_state->onCancel = std::move(fn); }

AgentEventStream::AgentEventStream(Start start)
    : m_state(std::make_shared<Sink::State>())
{
    m_state->start = std::move(start);
}

std::shared_ptr<AgentEventStream> AgentEventStream::ofEvents(std::vector<AgentEvent> events)
{
    return std::make_shared<AgentEventStream>([events = std::move(events)](std::shared_ptr<Sink> sink) {
        for (const AgentEvent& e : events)
            sink->add(e);
        sink->end();
    });
}

AgentEventStream::~AgentEventStream() { cancel(); }

bool AgentEventStream::isStarted() const { return m_state->started; }

Task<std::optional<AgentEvent>> AgentEventStream::next()
{
    // The frame keeps the state, not this object: the stream may be dropped
    // while the consumer waits.
    std::shared_ptr<Sink::State> state = m_state;
    if (!state->started) {
        state->started = true;
        Start start = std::move(state->start);
        state->start = nullptr;
        start(std::shared_ptr<Sink>(new Sink(state)));
    }
    while (true) {
        if (state->cancelled)
            co_return std::nullopt;
        if (!state->queue.empty()) {
            AgentEvent e = std::move(state->queue.front());
            state->queue.pop_front();
            co_return e;
        }
        if (state->ended)
            co_return std::nullopt;
        OneShot<void> shot;
        state->waiter = shot;
        co_await shot;
    }
}

void AgentEventStream::cancel()
{
    const bool open = !m_state->cancelled && !m_state->ended;
    m_state->cancelled = true;
    m_state->queue.clear();
    if (open) {
        if (auto abort = std::exchange(m_state->onCancel, nullptr))
            abort();
    }
    m_state->wake();
}

} // namespace quillory
