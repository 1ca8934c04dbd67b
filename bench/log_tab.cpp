// links: q_ui
// The log tab under long logs: opening on a log of 100,000 lines (ten
// prompts of 10,000 short lines each, within the 20,000-character limit,
// among short entries), and one new entry arriving after a long prompt,
// with the list following the end and with the prompt on screen. Each
// measure includes the frame that shows the change. Targets: 200 ms to
// open, 2 ms per new entry.
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/agent/session/agent_controller.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/review/review_request.h"
#include "features/workspace/workspace_notifier.h"
#include "storage/workspace_builders.h"
#include "ui/panel/log_list.h"
#include "ui/panel/log_tab.h"
#include "offscreen_bench_main.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

AgentLogEntry logEntry(QString kind, QString message)
{
    return {DateTime::now(), std::move(kind), std::move(message), QStringLiteral("{}")};
}

QString prompt(int lines)
{
    QStringList all;
    for (int i = 0; i < lines; ++i)
        all << QStringLiteral("riga %1").arg(i);
    return all.join(QLatin1Char('\n'));
}

// A container of one thread whose session holds `log`.
struct Bench {
    FakeScheduler scheduler;
    std::unique_ptr<ProviderContainer> container;

    explicit Bench(const QList<AgentLogEntry>& log)
    {
        auto w = std::make_shared<StoredWorkspace>();
        w->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
        w->threads = {{QStringLiteral("ta"), testing::makeThread(QStringLiteral("ta"), QStringLiteral("p1"), QStringLiteral("A"))}};
        w->activeThreadId = QStringLiteral("ta");
        container = std::make_unique<ProviderContainer>(ContainerOptions{
            .overrides = {localStoreProvider.overrideWithValue(std::shared_ptr<LocalStore>()),
                          firstRunWorkspaceProvider.overrideWithValue(StoredWorkspacePtr(w)),
                          reviewRequestProvider.overrideWithValue(ReviewRequest([](ProviderContainer&, const DocumentPtr&) {}))},
            .scheduler = &scheduler});
        container->read(workspaceProvider);
        setLog(log);
    }
    void setLog(const QList<AgentLogEntry>& log)
    {
        container->notifier(agentProvider)->updateSession(QStringLiteral("ta"), [&](const SessionState& s) {
            return s.copyWith({.log = log});
        });
    }
    QList<AgentLogEntry> log() const { return container->read(sessionProvider(QStringLiteral("ta")))->log; }
};

// Shows the change as the event loop does: posted layouts, the follow
// step, and the paint of what changed.
void frame()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

void BM_OpenALogOf100000Lines(benchmark::State& state)
{
    QList<AgentLogEntry> log;
    for (int p = 0; p < 10; ++p) {
        log.push_back(logEntry(QStringLiteral("request"), prompt(10000)));
        for (int i = 0; i < 40; ++i)
            log.push_back(logEntry(QStringLiteral("status"), QStringLiteral("Passo %1 della richiesta %2").arg(i).arg(p)));
    }
    Bench bench(log);
    int measured = 0;
    for (auto _ : state) {
        auto* tab = new LogTab(*bench.container, QStringLiteral("ta"));
        tab->resize(480, 800);
        tab->show();
        frame();
        // All of it is new: painted whole.
        tab->repaint();
        state.PauseTiming();
        measured = tab->list()->measurements();
        delete tab;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = 100000 + 400;
    state.counters["rows_measured"] = measured;
}
BENCHMARK(BM_OpenALogOf100000Lines)->Unit(benchmark::kMillisecond)->Iterations(5);

// range(0): 0 follows the end, 1 reads the long prompt, 2 follows the end
// of a full log (500 entries, ten of them such prompts: the oldest goes as
// each new one comes).
void BM_ANewEntryAfterALongPrompt(benchmark::State& state)
{
    QList<AgentLogEntry> log;
    const int prompts = state.range(0) == 2 ? 10 : 1;
    const int around = state.range(0) == 2 ? 24 : 20;
    for (int p = 0; p < prompts; ++p) {
        for (int i = 0; i < around; ++i)
            log.push_back(logEntry(QStringLiteral("status"), QStringLiteral("Passo %1").arg(i)));
        log.push_back(logEntry(QStringLiteral("request"), prompt(10000)));
        for (int i = 0; i < around; ++i)
            log.push_back(logEntry(QStringLiteral("status"), QStringLiteral("Passo %1").arg(i)));
    }
    while (log.size() < 500 && state.range(0) == 2)
        log.push_back(logEntry(QStringLiteral("status"), QStringLiteral("Fine")));
    Bench bench(log);
    auto* tab = new LogTab(*bench.container, QStringLiteral("ta"));
    tab->resize(480, 800);
    tab->show();
    frame();
    QScrollBar* bar = tab->list()->verticalScrollBar();
    if (state.range(0) == 1)
        bar->setValue(bar->maximum() / 2);
    frame();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<AgentLogEntry> next = bench.log();
        next.push_back(logEntry(QStringLiteral("text"), QStringLiteral("Risposta %1").arg(n++)));
        // The session keeps the newest 500.
        while (next.size() > 500)
            next.removeFirst();
        state.ResumeTiming();
        bench.setLog(next);
        frame();
    }
    state.counters["following"] = bar->value() == bar->maximum() ? 1 : 0;
    delete tab;
}
BENCHMARK(BM_ANewEntryAfterALongPrompt)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
