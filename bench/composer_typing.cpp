// links: q_ui test_support
// Typing into the composer that holds a very long prompt, from the key event
// to the field painted again, as the next frame would paint it:
// - a key at the end and in the middle of 100,000 characters, once as one
//   paragraph without a break and once as paragraphs of a pasted document;
// - the paste of those 100,000 characters into the empty field.
// Target: 16 ms a key, 100 ms the paste. Sending such a prompt is refused
// (over 20,000 characters) by the session; that refusal is a test's business.
#include "editor_bench.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/composer/prompt_field.h"
#include "offscreen_bench_main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;
using quillory::bench::EditorBench;

constexpr int kLength = 100000;

// Italian legal prose; with `paragraphs`, a break every 600 or so characters.
QString longText(bool paragraphs)
{
    const QString sentence = QStringLiteral(
        "Il conduttore si obbliga a corrispondere il canone pattuito entro il giorno cinque di ogni mese, "
        "presso il domicilio del locatore o mediante bonifico sul conto indicato; ");
    QString text;
    text.reserve(kLength + sentence.size());
    int n = 0;
    while (text.size() < kLength) {
        text += sentence;
        if (paragraphs && ++n % 4 == 0)
            text += QLatin1Char('\n');
    }
    text.truncate(kLength);
    return text;
}

// The composer of a thread in a window of a laptop's chat area, the draft
// given, on screen and painted.
struct ComposerBench {
    EditorBench e{1};
    Composer* composer = nullptr;

    explicit ComposerBench(const QString& text)
    {
        composer = new Composer(*e.container, {.key = QStringLiteral("ta"),
                                               .onSend = [](const QString&) { return true; },
                                               .projectId = QStringLiteral("p1")},
                                e.window.get());
        composer->setGeometry(24, 400, 712, 300);
        composer->show();
        field()->setPlainText(text);
        settle();
        field()->setFocus();
    }
    PromptField* field() const { return composer->field(); }
    void settle() const
    {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        field()->viewport()->repaint();
    }
    void key(int n) const
    {
        const char c = char('a' + (n % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar::fromLatin1(c)));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar::fromLatin1(c)));
        QApplication::sendEvent(field(), &press);
        QApplication::sendEvent(field(), &release);
        settle();
    }
};

// range(0): 0 one paragraph, 1 paragraphs; range(1): 0 at the end, 1 in the middle.
void BM_KeyInALongPrompt(benchmark::State& state)
{
    ComposerBench b(longText(state.range(0) == 1));
    QTextCursor cursor = b.field()->textCursor();
    cursor.setPosition(state.range(1) == 1 ? kLength / 2 : b.field()->document()->characterCount() - 1);
    b.field()->setTextCursor(cursor);
    b.settle();
    int n = 0;
    for (auto _ : state)
        b.key(n++);
    state.counters["blocks"] = double(b.field()->document()->blockCount());
    state.counters["height"] = double(b.field()->height());
}
BENCHMARK(BM_KeyInALongPrompt)
    ->ArgNames({"paragraphs", "middle"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// Ctrl+V of the long text into the empty field, up to the field painted.
void BM_PasteALongPrompt(benchmark::State& state)
{
    const QString text = longText(state.range(0) == 1);
    ComposerBench b{QString()};
    QGuiApplication::clipboard()->setText(text);
    for (auto _ : state) {
        state.PauseTiming();
        b.field()->clear();
        b.settle();
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(b.field(), &press);
        b.settle();
    }
    if (b.field()->document()->characterCount() - 1 != kLength)
        state.SkipWithError("the paste did not arrive whole");
}
BENCHMARK(BM_PasteALongPrompt)->ArgName("paragraphs")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
