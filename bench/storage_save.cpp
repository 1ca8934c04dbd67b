// links: q_workspace
// Saving a large workspace after one document changed: only that document
// and the index are written (the count is checked by a test). Run once on
// the temporary folder's disk and once on memory-backed files, which shows
// the cost of the two flushes to disk apart from the rest. The timed save
// hands that work to a worker: its cost on the interface thread is the
// hand-over alone.
#include "features/workspace/workspace_repository.h"
#include "storage/workspace_builders.h"
#include "bench_main.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

// The large workspace saved once into `folder`, and prepared versions of
// one of its documents, so that building them is not timed.
struct SavedLargeWorkspace {
    explicit SavedLargeWorkspace(const QString& folder)
        : store(std::make_shared<LocalStore>(folder)), repository(store), workspace(largeWorkspace())
    {
        repository.save(workspace);
        for (int i = 0; i < 64; ++i)
            versions.push_back(makeDocument(workspace.documents[7].first, QStringLiteral("p"), 20, 4));
    }
    // The next version of the document in the workspace.
    void changeOne() { workspace.documents[7].second = versions[next++ % versions.size()]; }

    std::shared_ptr<LocalStore> store;
    WorkspaceRepository repository;
    StoredWorkspace workspace;
    std::vector<DocumentPtr> versions;
    std::size_t next = 0;
};

void saveAfterOneChange(benchmark::State& state, const QString& base)
{
    QTemporaryDir dir(base.isEmpty() ? QString() : base + QStringLiteral("/bench_save-XXXXXX"));
    SavedLargeWorkspace saved(dir.path());
    for (auto _ : state) {
        saved.changeOne();
        saved.repository.save(saved.workspace);
    }
    if (saved.store->notices().value())
        state.SkipWithError("a save failed");
}

// The interface thread's part of the timed save: planning and handing the
// files to the worker. The worker's writing (and the event that brings its
// outcome back) is waited for outside the timing.
void BM_TimedSaveOnTheInterfaceThread_Disk(benchmark::State& state)
{
    QTemporaryDir dir;
    SavedLargeWorkspace saved(dir.path());
    WorkspaceRepository& repository = saved.repository;
    for (auto _ : state) {
        saved.changeOne();
        repository.saveInBackground(saved.workspace);
        state.PauseTiming();
        QDeadlineTimer deadline(10'000);
        while (repository.saveUnderWay() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        state.ResumeTiming();
    }
    if (saved.store->notices().value() || repository.saveUnderWay())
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

QUILLORY_CORE_BENCHMARK_MAIN()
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
