// links: q_ui
// The outline editor of a long document: on screen (built, laid out and
// painted) and scrolled through. Targets: a 5,000-page document on screen
// in 200 ms; no frame of its scrolling over 16 ms (the longest frame is
// the "maxFrameMs" counter). The second argument, 1, makes every page rich
// (a list, a table, metrics and a quote besides the heading and the
// paragraphs): its card costs the most to build.
#include "editor_bench.h"
#include "offscreen_bench_main.h"

#include <QElapsedTimer>

#include <ctime>
#include <QScrollBar>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;
using quillory::bench::EditorBench;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_EditorOnScreen(benchmark::State& state)
{
    EditorBench e(int(state.range(0)), 2, state.range(1) != 0);
    for (auto _ : state) {
        e.open();
        state.PauseTiming();
        e.close();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(state.range(0));
}
BENCHMARK(BM_EditorOnScreen)->Args({50, 0})->Args({1000, 0})->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

// Each iteration is a frame and an idle turn of the event loop, as 60
// frames a second leave them: the frame handles the event that moves the
// list and paints what changed; the idle turn builds ahead (a card at most)
// and is followed by the paint of what it changed. Each is timed apart; "maxFrameMs" is the longest of either,
// "maxInputFrameMs" the longest frame that handled the scrolling itself.
// On a shared machine a turn's wall time also holds the time the thread
// waited for a core: "maxFrameCpuMs" is the longest turn in the interface
// thread's own processor time.
template<typename Step>
void scrollFrames(benchmark::State& state, Step step)
{
    EditorBench e(int(state.range(0)), 2, state.range(1) != 0);
    e.open();
    QApplication::processEvents();
    QScrollBar* bar = e.editor->verticalScrollBar();
    double longest = 0;
    double longestFrame = 0;
    double longestCpu = 0;
    double frames = 0;
    double idles = 0;
    int over = 0;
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
        const double cpuBefore = threadCpuMs();
        step(e);
        QApplication::sendPostedEvents();
        const double frame = turn.nsecsElapsed() / 1e6;
        const double cpuBetween = threadCpuMs();
        turn.start();
        QApplication::processEvents();
        const double idle = turn.nsecsElapsed() / 1e6;
        const double cpuIdle = threadCpuMs();
        // What the idle turn changed is painted on the loop's next turn,
        // before the next input: left pending, it would spoil the next
        // frame's scroll (Qt moves no pixels over a pending repaint).
        turn.start();
        QApplication::sendPostedEvents();
        const double paint = turn.nsecsElapsed() / 1e6;
        longestCpu = std::max({longestCpu, cpuBetween - cpuBefore, cpuIdle - cpuBetween, threadCpuMs() - cpuIdle});
        longest = std::max({longest, frame, idle, paint});
        longestFrame = std::max(longestFrame, frame);
        over += (frame > 16) + (idle > 16) + (paint > 16);
        frames += frame;
        idles += idle + paint;
        ++n;
    }
    state.counters["maxFrameMs"] = longest;
    state.counters["maxInputFrameMs"] = longestFrame;
    state.counters["maxFrameCpuMs"] = longestCpu;
    state.counters["turnsOver16ms"] = over;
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
BENCHMARK(BM_EditorWheelScroll)->Args({5000, 0})->Args({5000, 1})->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_EditorPageDown(benchmark::State& state)
{
    scrollFrames(state, [](EditorBench& e) {
        e.editor->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    });
}
BENCHMARK(BM_EditorPageDown)->Args({5000, 0})->Args({5000, 1})->Iterations(200)->Unit(benchmark::kMillisecond);

// A jump of the scroll bar's thumb far down: every card in the window is new.
void BM_EditorThumbJump(benchmark::State& state)
{
    int n = 0;
    scrollFrames(state, [&n](EditorBench& e) {
        QScrollBar* bar = e.editor->verticalScrollBar();
        bar->setValue((++n * 7919) % std::max(1, bar->maximum()));
    });
}
BENCHMARK(BM_EditorThumbJump)->Args({5000, 0})->Args({5000, 1})->Iterations(100)->Unit(benchmark::kMillisecond);

} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
