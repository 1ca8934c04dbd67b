/*
 * Feeds agent events to a RunStream and checks the order in which its coroutine handler sees them
 * and how a run ends. Events come from a fixed list or from a sink the test pushes to by hand, and
 * a Completer used as a gate keeps a handler suspended for as long as a test needs. What the
 * handlers note down shows the three endings: the source ends, a handler throws, or stop() is
 * called.
 */
#include "features/agent/session/run_stream.h"

#include "core/async/completer.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace quillory;
using namespace quillory::testing;

namespace {

QString nameOf(const AgentEvent& e)
{
    if (auto* t = std::get_if<AgentTextDelta>(&e))
        return QStringLiteral("text:") + t->text;
    return QString::fromLatin1(agentEventType(e));
}

// A run whose events a test adds by hand.
struct ManualRun {
    // Null until the stream calls its start callback, which building a RunStream on it brings
    // about. The callback captures this, so a ManualRun must not be copied or moved.
    std::shared_ptr<AgentEventStream::Sink> sink;
    std::shared_ptr<AgentEventStream> stream = std::make_shared<AgentEventStream>(
        [this](std::shared_ptr<AgentEventStream::Sink> s) { sink = std::move(s); });
};

} // namespace

TEST(RunStream, HandlesEventsOneAtATimeInOrderWhileLaterOnesQueue)
{
    ManualRun run;
    QStringList seen;
    // Declared before the RunStream whose callbacks refer to them, so seen and gate are destroyed
    // after it.
    Completer<> gate;
    RunStream stream(run.stream, [&](std::exception_ptr) { seen << "error"; },
        [&](AgentEvent e) -> Task<> {
            const QString name = nameOf(e);
            seen << name + ">";
            if (name == "text:A") {
                Task<> waiting = gate.future();
                co_await std::move(waiting);
            }
            seen << "<" + name;
        });
    ASSERT_TRUE(run.sink);
    run.sink->add(AgentTextDelta{"A"});
    run.sink->add(AgentTextDelta{"B"});
    run.sink->add(AgentDone{});
    spinFor(30);
    EXPECT_EQ(seen, QStringList({"text:A>"})) << "B waits behind A's handler";
    gate.complete();
    run.sink->end();
    awaitTask(stream.done());
    EXPECT_EQ(seen, QStringList({"text:A>", "<text:A", "text:B>", "<text:B", "done>", "<done"}));
}

TEST(RunStream, HandlerFailureReportsOnceStopsAndSkipsTheRest)
{
    auto events = AgentEventStream::ofEvents({AgentTextDelta{"1"}, AgentTextDelta{"boom"}, AgentTextDelta{"3"}});
    QStringList seen;
    RunStream stream(events, [&](std::exception_ptr e) { seen << "error:" + errorText(e); },
        [&](AgentEvent e) -> Task<> {
            seen << nameOf(e);
            if (nameOf(e) == "text:boom")
                throw std::runtime_error("bad");
            // This co_return makes the lambda a coroutine, so the throw above goes to its task
            // rather than straight out of the call.
            co_return;
        });
    awaitTask(stream.done());
    EXPECT_TRUE(stream.stopped());
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[1], "text:boom");
    EXPECT_TRUE(seen[2].startsWith("error:")) << seen[2].toStdString();
}

TEST(RunStream, StopDuringAWaitingHandlerCompletesAtOnceAndRunsNothingQueued)
{
    ManualRun run;
    QStringList seen;
    Completer<> gate;
    RunStream stream(run.stream, [&](std::exception_ptr) { seen << "error"; },
        [&](AgentEvent e) -> Task<> {
            seen << nameOf(e);
            if (nameOf(e) == "text:wait") {
                Task<> waiting = gate.future();
                co_await std::move(waiting);
                seen << "resumed";
            }
        });
    run.sink->add(AgentTextDelta{"wait"});
    run.sink->add(AgentTextDelta{"queued"});
    spinFor(20);
    stream.stop();
    EXPECT_TRUE(stream.isDone());
    EXPECT_TRUE(run.sink->isCancelled()) << "the request is aborted";
    // Opening the gate lets the handler that was already suspended run to its end, hence
    // "resumed"; the queued event still reaches no handler.
    gate.complete();
    spinFor(20);
    EXPECT_EQ(seen, QStringList({"text:wait", "resumed"}));
}

TEST(RunStream, EndOfStreamCompletesAfterTheLastHandler)
{
    auto events = AgentEventStream::ofEvents({AgentTextDelta{"x"}, AgentDone{}});
    int handled = 0;
    // FAIL() returns from the enclosing function, which must therefore return void, as this
    // callback does.
    RunStream stream(events, [](std::exception_ptr) { FAIL(); }, [&](AgentEvent) -> Task<> {
        ++handled;
        co_return;
    });
    awaitTask(stream.done());
    EXPECT_EQ(handled, 2);
    EXPECT_FALSE(stream.stopped());
}
