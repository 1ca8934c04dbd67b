// links: q_ui
// A keystroke in a paragraph of a 200-page document in the outline editor,
// from the key event to the field painted again. The commit (500 ms later)
// and the render of the document come after, off this path: the clock is a
// fake one that never moves here. Target: 16 ms.
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "core/theme/app_theme.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/review_request.h"
#include "features/workspace/workspace_notifier.h"
#include "storage/workspace_builders.h"
#include "ui/document/block_row.h"
#include "ui/document/outline_editor.h"
#include "ui/document/page_card.h"
#include "ui/document/synced_text_field.h"
#include "ui/document/text_block_editor.h"
#include "offscreen_bench_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

struct Editor {
    FakeScheduler scheduler;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<OutlineEditor> editor;

    explicit Editor(int pages)
    {
        auto w = std::make_shared<StoredWorkspace>();
        w->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
        w->documents.append({QStringLiteral("a"), testing::makeDocument(QStringLiteral("a"), QStringLiteral("p1"), pages)});
        w->threads = {{QStringLiteral("ta"), testing::makeThread(QStringLiteral("ta"), QStringLiteral("p1"), QStringLiteral("A"),
                                                                 QStringLiteral("a"))}};
        w->activeThreadId = QStringLiteral("ta");
        container = std::make_unique<ProviderContainer>(ContainerOptions{
            .overrides = {localStoreProvider.overrideWithValue(std::shared_ptr<LocalStore>()),
                          firstRunWorkspaceProvider.overrideWithValue(StoredWorkspacePtr(w)),
                          reviewRequestProvider.overrideWithValue(
                              ReviewRequest([](ProviderContainer&, const DocumentPtr&) {}))},
            .scheduler = &scheduler});
        container->read(workspaceProvider);
        editor = std::make_unique<OutlineEditor>(*container);
        editor->resize(760, 900);
        editor->show();
        QApplication::processEvents();
    }
};

void BM_KeystrokeInA200PageDocument(benchmark::State& state)
{
    Editor e(200);
    // A paragraph in the middle of the document, scrolled into view.
    PageCard* card = e.editor->pageCards().at(100);
    auto* field = static_cast<TextBlockEditor*>(card->rows().at(1)->editor())->first();
    e.editor->ensureWidgetVisible(field);
    QApplication::processEvents();
    field->input()->setFocus();
    field->textEdit()->moveCursor(QTextCursor::End);
    QWidget* input = field->textEdit()->viewport();
    int n = 0;
    for (auto _ : state) {
        const char c = char('a' + (n++ % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar::fromLatin1(c)));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar::fromLatin1(c)));
        QApplication::sendEvent(field->textEdit(), &press);
        QApplication::sendEvent(field->textEdit(), &release);
        // Layout and paint of what changed, as the next frame would do.
        QApplication::sendPostedEvents();
        input->repaint();
        benchmark::DoNotOptimize(field->hasPendingCommit());
    }
    state.counters["pendingTimers"] = double(e.scheduler.pendingCount());
}
BENCHMARK(BM_KeystrokeInA200PageDocument)->Unit(benchmark::kMillisecond);

// The commit that follows the burst: one UpdateBlock applied and the
// editor brought up to the new document (200 page cards compared by identity).
void BM_CommitOfTheBurstIn200Pages(benchmark::State& state)
{
    Editor e(200);
    PageCard* card = e.editor->pageCards().at(100);
    auto* field = static_cast<TextBlockEditor*>(card->rows().at(1)->editor())->first();
    field->input()->setFocus();
    int n = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(field->textEdit(), &press);
        e.scheduler.advance(SyncedTextField::commitDelayMs);
        ++n;
    }
    state.counters["commits"] = n;
}
BENCHMARK(BM_CommitOfTheBurstIn200Pages)->Unit(benchmark::kMillisecond);

} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
