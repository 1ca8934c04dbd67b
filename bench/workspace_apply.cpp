// links: q_workspace
// WorkspaceNotifier.apply of one small edit (UpdateBlock of a paragraph on
// the middle page) on a 50-page document with its undo history on. Recording
// a step shares the older steps, so the cost must not depend on how many
// steps the history holds: compare 10 with 100 (the cap, where every new
// step also drops the oldest one). Reviews are not sent (a no-op request).

#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "document/document_fixtures.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/review/review_request.h"
#include "features/workspace/workspace_notifier.h"

#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

struct Bench {
    FakeScheduler scheduler;
    std::unique_ptr<ProviderContainer> container;
    WorkspaceNotifier* workspace = nullptr;
    std::vector<DocOperation> edit;

    explicit Bench(int steps)
    {
        const DocumentPtr doc = testing::largeDocument(50)->copyWith(QStringLiteral("p1"));
        auto stored = std::make_shared<StoredWorkspace>();
        stored->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
        stored->documents = {{doc->id(), doc}};
        const DateTime now = DateTime::now();
        stored->threads = {{QStringLiteral("t"),
                            std::make_shared<const ChatThread>(QStringLiteral("t"), QStringLiteral("p1"), QStringLiteral("Chat"),
                                                               now, now, doc->id(), QList<PanelTab>{PanelTab::preview(doc->id())},
                                                               PanelTab::preview(doc->id()))}};
        stored->activeThreadId = QStringLiteral("t");
        container = std::make_unique<ProviderContainer>(ContainerOptions{
            .overrides = {localStoreProvider.overrideWithValue(nullptr), firstRunWorkspaceProvider.overrideWithValue(stored),
                          reviewRequestProvider.overrideWithValue([](ProviderContainer&, const DocumentPtr&) {})},
            .scheduler = &scheduler});
        workspace = container->notifier(workspaceProvider).get();
        edit = {UpdateBlock{std::make_shared<ParagraphBlock>(QStringLiteral("pg25-p"), QStringLiteral("Testo aggiornato."))}};
        for (int i = 0; i < steps; ++i)
            workspace->apply(edit, std::nullopt, QStringLiteral("passo"));
    }
};

// 10,000 calls in a row from a history of 10 or 100 steps.
void BM_Apply10k(benchmark::State& state)
{
    Bench bench(int(state.range(0)));
    for (auto _ : state) {
        for (int i = 0; i < 10'000; ++i)
            bench.workspace->apply(bench.edit, std::nullopt, QStringLiteral("passo"));
    }
    // Seconds per call, shown with an SI prefix ("5u" is 5 µs).
    state.counters["per_apply"] =
        benchmark::Counter(double(state.iterations()) * 10'000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Apply10k)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// One apply with the history held at exactly 10 or 100 steps: each apply
// is followed by an undo, so the length never moves.
void BM_ApplyThenUndo(benchmark::State& state)
{
    Bench bench(int(state.range(0)));
    for (auto _ : state) {
        bench.workspace->apply(bench.edit, std::nullopt, QStringLiteral("passo"));
        benchmark::DoNotOptimize(bench.workspace->undo());
    }
}
BENCHMARK(BM_ApplyThenUndo)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Recording one step on a history of a given length, alone.
void BM_HistoryPushed(benchmark::State& state)
{
    const DocumentPtr doc = testing::largeDocument(1);
    DocHistoryPtr history = DocHistory::empty();
    for (int i = 0; i < state.range(0); ++i)
        history = history->pushed(doc, QStringLiteral("passo"));
    for (auto _ : state)
        benchmark::DoNotOptimize(history->pushed(doc, QStringLiteral("passo")));
}
BENCHMARK(BM_HistoryPushed)->Arg(10)->Arg(100)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
