// links: q_ui
// The outline editor of a long document: on screen (built, laid out and
// painted) and scrolled through. Targets: a 5,000-page document on screen
// in 200 ms; no frame of its scrolling over 16 ms (the longest frame is
// the "maxFrameMs" counter).
#include "editor_bench.h"
#include "offscreen_bench_main.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;
using quillory::bench::EditorBench;

void BM_EditorOnScreen(benchmark::State& state)
{
    EditorBench e(int(state.range(0)));
    for (auto _ : state) {
        e.open();
        state.PauseTiming();
        e.close();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(state.range(0));
}
BENCHMARK(BM_EditorOnScreen)->Arg(50)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// Each iteration is a frame and an idle turn of the event loop, as 60
// frames a second leave them: the frame handles the event that moves the
// list and paints what changed; the idle turn builds ahead (a card at most).
// Both are timed apart; "maxFrameMs" is the longest of either.
template<typename Step>
void scrollFrames(benchmark::State& state, Step step)
{
    EditorBench e(int(state.range(0)));
    e.open();
    QApplication::processEvents();
    QScrollBar* bar = e.editor->verticalScrollBar();
    double longest = 0;
    double frames = 0;
    double idles = 0;
    int n = 0;
    QElapsedTimer turn;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            bar->setValue(0);
            e.editor->flushLayout();
            QApplication::processEvents();
            state.ResumeTiming();
        }
        turn.start();
        step(e);
        QApplication::sendPostedEvents();
        const double frame = turn.nsecsElapsed() / 1e6;
        turn.start();
        QApplication::processEvents();
        const double idle = turn.nsecsElapsed() / 1e6;
        longest = std::max({longest, frame, idle});
        frames += frame;
        idles += idle;
        ++n;
    }
    state.counters["maxFrameMs"] = longest;
    state.counters["meanFrameMs"] = frames / std::max(1, n);
    state.counters["meanIdleMs"] = idles / std::max(1, n);
    state.counters["builtCards"] = double(e.editor->pageCards().size());
}

void BM_EditorWheelScroll(benchmark::State& state)
{
    scrollFrames(state, [](EditorBench& e) {
        const QPointF at(200, 300);
        QWheelEvent wheel(at, e.editor->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(e.editor->viewport(), &wheel);
    });
}
BENCHMARK(BM_EditorWheelScroll)->Arg(5000)->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_EditorPageDown(benchmark::State& state)
{
    scrollFrames(state, [](EditorBench& e) {
        e.editor->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    });
}
BENCHMARK(BM_EditorPageDown)->Arg(5000)->Iterations(200)->Unit(benchmark::kMillisecond);

// A jump of the scroll bar's thumb far down: every card in the window is new.
void BM_EditorThumbJump(benchmark::State& state)
{
    int n = 0;
    scrollFrames(state, [&n](EditorBench& e) {
        QScrollBar* bar = e.editor->verticalScrollBar();
        bar->setValue((++n * 7919) % std::max(1, bar->maximum()));
    });
}
BENCHMARK(BM_EditorThumbJump)->Arg(5000)->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
