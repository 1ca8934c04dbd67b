// links: q_ui
// The review tab opening on a turn that changed 300 pages of a 300-page
// document: the versions read from the snapshot store, compared, the change
// list and the first page's diff built and laid out. The page pictures load
// later, in the background. Target: 100 ms.
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "core/theme/app_theme.h"
#include "features/agent/session/agent_controller.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/review/review_request.h"
#include "features/document/export/snapshot_store.h"
#include "features/workspace/workspace_notifier.h"
#include "storage/workspace_builders.h"
#include "ui/panel/review_tab.h"
#include "offscreen_bench_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// Builds a workspace in memory with one 300-page document and one thread, stores a snapshot,
// rewrites a clause on the pages through the workspace notifier and stores a second snapshot. A
// turn record naming both snapshot keys is then put into the thread's session, which is where the
// review tab gets its work from. All this happens once, outside the timing; each iteration then
// builds, shows and paints a new tab for that thread.
void BM_OpenReviewOfA300PageTurn(benchmark::State& state)
{
    const int pages = 300;
    FakeScheduler scheduler;
    auto w = std::make_shared<StoredWorkspace>();
    w->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
    const DocumentPtr before = testing::makeDocument(QStringLiteral("a"), QStringLiteral("p1"), pages, 3);
    w->documents.append({QStringLiteral("a"), before});
    w->threads = {{QStringLiteral("ta"), testing::makeThread(QStringLiteral("ta"), QStringLiteral("p1"), QStringLiteral("A"),
                                                             QStringLiteral("a"))}};
    w->activeThreadId = QStringLiteral("ta");
    ProviderContainer container(ContainerOptions{
        .overrides = {localStoreProvider.overrideWithValue(std::shared_ptr<LocalStore>()),
                      firstRunWorkspaceProvider.overrideWithValue(StoredWorkspacePtr(w)),
                      reviewRequestProvider.overrideWithValue(ReviewRequest([](ProviderContainer&, const DocumentPtr&) {}))},
        .scheduler = &scheduler});
    container.read(workspaceProvider);
    auto snapshots = container.read(snapshotStoreProvider);
    // Stored before the operations are applied; its key stands for the old side of the comparison.
    const QString beforeKey = snapshots->put(before);
    // Every page's second paragraph rewritten.
    std::vector<DocOperation> ops;
    // One operation per page, each bound to its own page index from 0 to 299.
    for (int p = 0; p < pages; ++p)
        ops.push_back(ReplaceText{.find = QStringLiteral("clausola 1,"), .replace = QStringLiteral("clausola uno, riscritta,"),
                                  .pageIndex = p});
    container.notifier(workspaceProvider)->apply(ops, QStringLiteral("a"));
    // The document is read again from the workspace, since the edit is in the provider's state and
    // not in the pointer held above.
    const QString afterKey = snapshots->put(container.read(workspaceProvider)->documents().value(QStringLiteral("a")));
    TurnRecord turn{.id = QStringLiteral("turn1"), .prompt = QStringLiteral("Riscrivi la clausola uno"),
                    .startedAt = DateTime::now(), .endedAt = DateTime::now(), .tools = 1,
                    .changes = {TurnChange{QStringLiteral("a"), beforeKey, afterKey}}};
    // The session is that of thread ta, the same id the tab is opened with.
    container.notifier(agentProvider)->updateSession(
        QStringLiteral("ta"), [&](const SessionState& s) { return s.copyWith({.turns = QList<TurnRecord>{turn}}); });

    std::size_t rows = 0;
    for (auto _ : state) {
        auto* tab = new ReviewTab(container, QStringLiteral("ta"));
        tab->resize(800, 760);
        tab->show();
        // Delivers events already queued, such as layout requests, so that the repaint below,
        // which paints at once, finds them handled.
        QApplication::sendPostedEvents();
        tab->repaint();
        rows = tab->rows().size();
        // Deleting the tab and running its leftover events is not timed, and doing it here keeps
        // them out of the next iteration's time.
        state.PauseTiming();
        delete tab;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // The row count of the last tab, to show that the timed work did fill the list.
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_OpenReviewOfA300PageTurn)->Unit(benchmark::kMillisecond);

} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
