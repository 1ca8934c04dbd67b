// links: q_core
#include "core/async/async.h"
#include "bench_main.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

// Each await suspends and is resumed by a zero-delay timer of the event loop.
Task<> awaitLoop(benchmark::State* state, QEventLoop* loop)
{
    for (auto _ : *state)
        co_await delay(0);
    loop->quit();
}

void BM_AwaitThroughEventLoop(benchmark::State& state)
{
    QEventLoop loop;
    spawn(awaitLoop(&state, &loop), [](std::exception_ptr) {});
    loop.exec();
}
BENCHMARK(BM_AwaitThroughEventLoop);

// The await machinery alone: suspend on a completer and resume inside complete().
Task<> awaitCompleter(Completer<int> c, int* sum)
{
    *sum += co_await c.future();
}

void BM_AwaitCompleterResumedDirectly(benchmark::State& state)
{
    int sum = 0;
    for (auto _ : state) {
        Completer<int> c;
        spawn(awaitCompleter(c, &sum), [](std::exception_ptr) {});
        c.complete(1);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_AwaitCompleterResumedDirectly);

// A worker round trip: QtConcurrent there, the event loop back.
Task<> backgroundLoop(benchmark::State* state, QEventLoop* loop)
{
    for (auto _ : *state)
        benchmark::DoNotOptimize(co_await inBackground([] { return 1; }));
    loop->quit();
}

void BM_InBackgroundRoundTrip(benchmark::State& state)
{
    QEventLoop loop;
    spawn(backgroundLoop(&state, &loop), [](std::exception_ptr) {});
    loop.exec();
}
BENCHMARK(BM_InBackgroundRoundTrip);

} // namespace

QUILLORY_CORE_BENCHMARK_MAIN()
