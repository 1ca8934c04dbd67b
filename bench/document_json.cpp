// links: q_document
// Reading and writing the JSON form of a 300-page document (every block
// kind, about 3 MB), next to plain nlohmann::json parse and dump of the same
// bytes, and the two ratios measured side by side.

#include "document/document_fixtures.h"

#include <benchmark/benchmark.h>

#include <ctime>

using namespace quillory;

namespace {

const std::string& bytes()
{
    static const std::string text = json::dump(testing::largeDocument(300)->toJson());
    return text;
}

void BM_DocumentRead(benchmark::State& state)
{
    const std::string& text = bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(QuillDocument::fromJsonText(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_DocumentRead)->Unit(benchmark::kMillisecond);

void BM_PlainJsonParse(benchmark::State& state)
{
    const std::string& text = bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMillisecond);

void BM_PlainOrderedJsonParse(benchmark::State& state)
{
    const std::string& text = bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::ordered_json::parse(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_PlainOrderedJsonParse)->Unit(benchmark::kMillisecond);

// What the store writes: the document's text, written straight from it.
void BM_DocumentWrite(benchmark::State& state)
{
    const DocumentPtr doc = QuillDocument::fromJsonText(bytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->toJsonText());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes().size()));
}
BENCHMARK(BM_DocumentWrite)->Unit(benchmark::kMillisecond);

void BM_PlainJsonDump(benchmark::State& state)
{
    const nlohmann::json parsed = nlohmann::json::parse(bytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(parsed.dump());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes().size()));
}
BENCHMARK(BM_PlainJsonDump)->Unit(benchmark::kMillisecond);


// The ratios themselves, each side timed in turn within every round (CPU
// time of this thread), so that both meet the same load on a shared machine.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <class Ours, class Floor>
void sideBySide(benchmark::State& state, Ours ours, Floor floor)
{
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        double at = threadCpuMs();
        ours();
        oursMs += threadCpuMs() - at;
        at = threadCpuMs();
        floor();
        floorMs += threadCpuMs() - at;
    }
    state.counters["ratio"] = oursMs / floorMs;
    state.counters["ours_ms"] = benchmark::Counter(oursMs, benchmark::Counter::kAvgIterations);
    state.counters["floor_ms"] = benchmark::Counter(floorMs, benchmark::Counter::kAvgIterations);
}

void BM_ReadAgainstPlainParse(benchmark::State& state)
{
    const std::string& text = bytes();
    sideBySide(
        state, [&] { benchmark::DoNotOptimize(QuillDocument::fromJsonText(text)); },
        [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
}
BENCHMARK(BM_ReadAgainstPlainParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteAgainstPlainDump(benchmark::State& state)
{
    const DocumentPtr doc = QuillDocument::fromJsonText(bytes());
    const nlohmann::json parsed = nlohmann::json::parse(bytes());
    sideBySide(
        state, [&] { benchmark::DoNotOptimize(doc->toJsonText()); }, [&] { benchmark::DoNotOptimize(parsed.dump()); });
}
BENCHMARK(BM_WriteAgainstPlainDump)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The old way of writing, in its two halves: building the JSON tree, and
// dumping it.
void BM_DocumentToJsonTree(benchmark::State& state)
{
    const DocumentPtr doc = QuillDocument::fromJsonText(bytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->toJson());
}
BENCHMARK(BM_DocumentToJsonTree)->Unit(benchmark::kMillisecond);
void BM_OrderedJsonDump(benchmark::State& state)
{
    const Json tree = QuillDocument::fromJsonText(bytes())->toJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::dump(tree));
}
BENCHMARK(BM_OrderedJsonDump)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
