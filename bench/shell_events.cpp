// links: q_ui
// What the desktop-shell root adds to event delivery: it filters every event
// of the application, so an unbound key, a bound chord (with the text-field
// check) and plain pointer moves are timed against a view tree ten deep,
// inside the root and outside any root.
#include "../tivex/src/tivex.h"
#include "bench_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

struct Tree {
    QWidget window;
    QWidget* leaf = nullptr;
    tivex::Tivex* root = nullptr;
    int runs = 0;

    explicit Tree(bool withRoot)
    {
        auto* top = new QWidget;
        QWidget* w = top;
        for (int i = 0; i < 10; ++i)
            w = new QWidget(w);
        leaf = w;
        if (withRoot) {
            root = new tivex::Tivex(top, {{QKeySequence(Qt::CTRL | Qt::Key_N), [this] { ++runs; }}}, {}, &window);
        } else {
            top->setParent(&window);
            tivex::detail::ensureRouter();
        }
    }
};

void keyPress(benchmark::State& state, bool withRoot, Qt::Key key)
{
    Tree tree(withRoot);
    for (auto _ : state) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(tree.leaf, &event);
    }
    benchmark::DoNotOptimize(tree.runs);
    state.SetItemsProcessed(state.iterations());
}

void pointerMove(benchmark::State& state, bool withRoot)
{
    Tree tree(withRoot);
    for (auto _ : state) {
        QMouseEvent event(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree.leaf, &event);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(keyPress, unbound_key_outside_root, false, Qt::Key_Q);
BENCHMARK_CAPTURE(keyPress, unbound_key_inside_root, true, Qt::Key_Q);
BENCHMARK_CAPTURE(keyPress, bound_chord_inside_root, true, Qt::Key_N);
BENCHMARK_CAPTURE(pointerMove, outside_root, false);
BENCHMARK_CAPTURE(pointerMove, inside_root, true);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runAskedBenchmarks(argc, argv);
}
