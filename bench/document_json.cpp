// links: q_document
// Reading and writing the JSON form of a 300-page document (every block
// kind, about 3 MB), next to plain nlohmann::json parse and dump of the same
// bytes.

#include "document/document_fixtures.h"

#include <benchmark/benchmark.h>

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

void BM_DocumentWrite(benchmark::State& state)
{
    const DocumentPtr doc = QuillDocument::fromJsonText(bytes());
    for (auto _ : state)
        benchmark::DoNotOptimize(json::dump(doc->toJson()));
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


// The two halves of a write: building the JSON tree, and dumping it.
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
