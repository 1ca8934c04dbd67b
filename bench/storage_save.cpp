// links: q_workspace
// Saving a large workspace after one document changed: only that document
// and the index are written (the count is checked by a test). Run once on
// the temporary folder's disk and once on memory-backed files, which shows
// the cost of the two flushes to disk apart from the rest. The timed save
// hands that work to a worker: its cost on the interface thread is the
// hand-over alone.
#include "features/workspace/workspace_repository.h"
#include "storage/workspace_builders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

void saveAfterOneChange(benchmark::State& state, const QString& base)
{
    QTemporaryDir dir(base.isEmpty() ? QString() : base + QStringLiteral("/bench_save-XXXXXX"));
    auto store = std::make_shared<LocalStore>(dir.path());
    WorkspaceRepository repository(store);
    StoredWorkspace w = largeWorkspace();
    repository.save(w);
    // Prepared versions, so that building them is not timed.
    std::vector<DocumentPtr> versions;
    for (int i = 0; i < 64; ++i)
        versions.push_back(makeDocument(w.documents[7].first, QStringLiteral("p"), 20, 4));
    std::size_t n = 0;
    for (auto _ : state) {
        w.documents[7].second = versions[n++ % versions.size()];
        repository.save(w);
    }
    if (store->notices().value())
        state.SkipWithError("a save failed");
}

// The interface thread's part of the timed save: planning and handing the
// files to the worker. The worker's writing (and the event that brings its
// outcome back) is waited for outside the timing.
void BM_TimedSaveOnTheInterfaceThread_Disk(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = std::make_shared<LocalStore>(dir.path());
    WorkspaceRepository repository(store);
    StoredWorkspace w = largeWorkspace();
    repository.save(w);
    std::vector<DocumentPtr> versions;
    for (int i = 0; i < 64; ++i)
        versions.push_back(makeDocument(w.documents[7].first, QStringLiteral("p"), 20, 4));
    std::size_t n = 0;
    for (auto _ : state) {
        w.documents[7].second = versions[n++ % versions.size()];
        repository.saveInBackground(w);
        state.PauseTiming();
        QDeadlineTimer deadline(10'000);
        while (repository.saveUnderWay() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        state.ResumeTiming();
    }
    if (store->notices().value() || repository.saveUnderWay())
        state.SkipWithError("a save failed");
}
BENCHMARK(BM_TimedSaveOnTheInterfaceThread_Disk)->Unit(benchmark::kMillisecond);

void BM_SaveAfterOneChange_Disk(benchmark::State& state) { saveAfterOneChange(state, QString()); }
BENCHMARK(BM_SaveAfterOneChange_Disk)->Unit(benchmark::kMillisecond);

void BM_SaveAfterOneChange_Memory(benchmark::State& state)
{
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        state.SkipWithError("no /dev/shm");
        return;
    }
    saveAfterOneChange(state, QStringLiteral("/dev/shm"));
}
BENCHMARK(BM_SaveAfterOneChange_Memory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
// Where the time of a save goes: encoding the index, encoding one document.
namespace {
StoredWorkspace& bigWorkspace()
{
    static StoredWorkspace w = largeWorkspace();
    return w;
}
void BM_PartIndexEncode(benchmark::State& state)
{
    bigWorkspace();
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalStore::encode(WorkspaceRepository::toJson(bigWorkspace())));
}
BENCHMARK(BM_PartIndexEncode)->Unit(benchmark::kMillisecond);
void BM_PartDocumentEncode(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalStore::encode(bigWorkspace().documents[7].second->toJson()));
}
BENCHMARK(BM_PartDocumentEncode)->Unit(benchmark::kMillisecond);
}
