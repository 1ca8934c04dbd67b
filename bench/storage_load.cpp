// links: q_workspace
// Loading a large workspace from disk (1,000 documents of 20 pages, 200
// threads) through the repository, against the floor: reading and parsing
// the same files and nothing else; and the two side by side.
#include "features/workspace/workspace_repository.h"
#include "storage/workspace_builders.h"
#include "bench_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace quillory;
using namespace quillory::testing;

namespace {

QTemporaryDir& dataDir()
{
    static QTemporaryDir dir;
    static bool filled = false;
    if (!filled) {
        filled = true;
        StoredWorkspace w = largeWorkspace();
        WorkspaceRepository(std::make_shared<LocalStore>(dir.path())).save(w);
    }
    return dir;
}

void BM_LoadWorkspace(benchmark::State& state)
{
    const QString root = dataDir().path();
    for (auto _ : state) {
        auto repository = std::make_unique<WorkspaceRepository>(std::make_shared<LocalStore>(root));
        StoredWorkspacePtr w = repository->load();
        if (!w || w->documents.size() != 1000 || w->threads.size() != 200)
            state.SkipWithError("the workspace did not load whole");
        benchmark::DoNotOptimize(w);
        // The loaded workspace lives on in the application; freeing it is
        // not part of loading.
        state.PauseTiming();
        w.reset();
        repository.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadWorkspace)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The floor: the same files read whole and parsed as JSON.
void BM_ReadAndParseFloor(benchmark::State& state)
{
    const QDir root(dataDir().path());
    const QStringList names = QDir(root.filePath(QStringLiteral("documents"))).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (auto _ : state) {
        std::size_t keys = 0;
        auto parseFile = [&](const QString& path) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            const Json j = json::parse(f.readAll());
            keys += j.size();
        };
        parseFile(root.filePath(QStringLiteral("workspace.json")));
        for (const QString& name : names)
            parseFile(root.filePath(QStringLiteral("documents/") + name));
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_ReadAndParseFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// CPU time of the whole process: the load reads the documents' heads on
// several threads, and all of that is what it costs.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The ratio itself: within every round the load and then the floor, each
// timed by the process's CPU time, so that both meet the same load of a
// shared machine. The load reads the documents' pages only when they are
// asked for: `with_pages_ms` is the load and then every page read, what a
// user who opens every document waits for in all.
void BM_LoadAgainstTheFloor(benchmark::State& state)
{
    const QString root = dataDir().path();
    const QDir dir(root);
    const QStringList names = QDir(dir.filePath(QStringLiteral("documents"))).entryList({QStringLiteral("*.json")}, QDir::Files);
    double loadMs = 0, floorMs = 0, withPagesMs = 0;
    for (auto _ : state) {
        double at = processCpuMs();
        {
            WorkspaceRepository repository(std::make_shared<LocalStore>(root));
            StoredWorkspacePtr w = repository.load();
            if (!w || w->documents.size() != 1000)
                state.SkipWithError("the workspace did not load whole");
            loadMs += processCpuMs() - at;
            state.PauseTiming();
            std::size_t pages = 0;
            for (const auto& [id, document] : w->documents)
                pages += document->pages().size();
            benchmark::DoNotOptimize(pages);
            withPagesMs += processCpuMs() - at;
        }
        state.ResumeTiming();
        at = processCpuMs();
        std::size_t keys = 0;
        for (const QString& name : QStringList{QStringLiteral("workspace.json")} + names) {
            QFile f(dir.filePath(name == QStringLiteral("workspace.json") ? name : QStringLiteral("documents/") + name));
            f.open(QIODevice::ReadOnly);
            keys += json::parse(f.readAll()).size();
        }
        benchmark::DoNotOptimize(keys);
        floorMs += processCpuMs() - at;
    }
    state.counters["ratio"] = loadMs / floorMs;
    state.counters["load_ms"] = benchmark::Counter(loadMs, benchmark::Counter::kAvgIterations);
    state.counters["floor_ms"] = benchmark::Counter(floorMs, benchmark::Counter::kAvgIterations);
    state.counters["with_pages_ms"] = benchmark::Counter(withPagesMs, benchmark::Counter::kAvgIterations);
    state.counters["ratio_with_pages"] = withPagesMs / floorMs;
}
BENCHMARK(BM_LoadAgainstTheFloor)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace

QUILLORY_CORE_BENCHMARK_MAIN()
// Where the time above the floor goes: the store's reads alone, and the
// documents built from already parsed JSON alone.
namespace {
void BM_StoreReadsOnly(benchmark::State& state)
{
    const QString root = dataDir().path();
    for (auto _ : state) {
        LocalStore store(root);
        std::size_t n = 0;
        for (const QString& id : store.documentIds())
            n += store.readDocument(id)->size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_StoreReadsOnly)->Unit(benchmark::kMillisecond);
void BM_DocumentsFromParsedJsonOnly(benchmark::State& state)
{
    const QString root = dataDir().path();
    LocalStore store(root);
    std::vector<Json> all;
    for (const QString& id : store.documentIds())
        all.push_back(*store.readDocument(id));
    for (auto _ : state) {
        std::size_t n = 0;
        for (const Json& j : all)
            n += QuillDocument::fromJson(j)->pages().size();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_DocumentsFromParsedJsonOnly)->Unit(benchmark::kMillisecond);
}
