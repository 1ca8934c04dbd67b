// links: q_ui
// A keystroke in a paragraph of a long document in the outline editor, from
// the key event to the field painted again. The commit (500 ms later) and
// the render of the document come after, off this path: the clock is a
// fake one that never moves here. Target: 16 ms.
#include "editor_bench.h"
#include "ui/document/block_row.h"
#include "ui/document/page_card.h"
#include "ui/document/synced_text_field.h"
#include "ui/document/text_block_editor.h"
#include "offscreen_bench_main.h"

#include <QKeyEvent>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;
using quillory::bench::EditorBench;

// A paragraph in the middle of the document, scrolled into view.
SyncedTextField* middleParagraph(EditorBench& e)
{
    PageCard* card = e.editor->revealPage(e.editor->pageCount() / 2);
    auto* field = static_cast<TextBlockEditor*>(card->rows().at(1)->editor())->first();
    e.editor->ensureVisible(field);
    QApplication::processEvents();
    field->input()->setFocus();
    return field;
}

void BM_Keystroke(benchmark::State& state)
{
    EditorBench e(int(state.range(0)));
    e.open();
    SyncedTextField* field = middleParagraph(e);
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
BENCHMARK(BM_Keystroke)->Arg(200)->Arg(5000)->Unit(benchmark::kMillisecond);

// The commit that follows the burst: one UpdateBlock applied and the
// editor brought up to the new document (its pages compared by identity).
void BM_CommitOfTheBurst(benchmark::State& state)
{
    EditorBench e(int(state.range(0)));
    e.open();
    SyncedTextField* field = middleParagraph(e);
    int n = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(field->textEdit(), &press);
        e.scheduler.advance(SyncedTextField::commitDelayMs);
        ++n;
    }
    state.counters["commits"] = n;
}
BENCHMARK(BM_CommitOfTheBurst)->Arg(200)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
