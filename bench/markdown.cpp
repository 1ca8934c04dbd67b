// links: q_ui
//
// Agent markdown: a 20 KB reply with tables, code and math rendered at once
// (parsed, built and laid out at the transcript's width), beside
// cmark-gfm's own parse of the same text with the same extensions; the cost
// of one streamed delta (parse, build and layout of what changed) when the
// reply already holds 1 KB and 100 KB; and 100 formulas typeset.
//
// Long answers, each shown at once (parsed, built, laid out and its first
// screen painted) and streamed in random pieces (the longest and the mean
// update): a table of 1,000 rows, a list of 1,200 items, one word of
// 100,000 characters (three ways) and a reply of a megabyte; and a thread
// whose reply is that megabyte opened in the transcript of a window on
// screen: the time to its first painted frame and the longest turn of the
// loop while the rest is built; the same for a reply that holds the list of
// 1,200 items and for a megabyte of paragraphs that each hold a link, a
// citation and a formula.
#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/markdown_parser.h"
#include "ui/chat/markdown/tex/tex_formula.h"
#include "ui/chat/transcript/transcript_view.h"
#include "ui_markdown/long_answers.h"

#include "core/state/provider_container.h"
#include "features/agent/chat/chat_cards.h"
#include "features/agent/chat/chat_transcript.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include "core/theme/app_theme.h"
#include "bench_main.h"

#include <QApplication>
#include <QVBoxLayout>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace quillory;

namespace {

const char* const kParagraph =
    "Il conduttore paga il canone entro il giorno 5 di ogni mese, come dice «il canone è dovuto entro il giorno 5» "
    "[Contratto_di_locazione.pdf, p. 3]; l'aggiornamento vale $\\Delta c = c_0 \\cdot \\frac{i}{100}$ e si applica "
    "**dal secondo anno**, salvo *diverso accordo* scritto tra le parti.\n\n";

const char* const kBlocks[] = {
    "## Punti principali\n\n- Durata di **quattro anni**, rinnovabile\n- Deposito di $3$ mensilità\n  - restituito entro "
    "60 giorni\n- [x] Registrazione verificata\n\n",
    "| Voce | Importo | Note |\n|:-----|--------:|:----:|\n| Canone | 850,00 € | $c_0$ |\n| Spese | 120,00 € | stimate "
    "|\n| **Totale** | **970,00 €** | $12 \\times 970$ |\n\n",
    "```python\ndef canone(c0, indici):\n    for i in indici:\n        c0 *= 1 + i / 100  # percentuale\n    return "
    "round(c0, 2)\n```\n\n",
    "$$c_n = c_0 \\prod_{k=1}^{n} \\left(1 + \\frac{i_k}{100}\\right)$$\n\n",
    "> Il conduttore non può sublocare l'immobile senza il consenso scritto del locatore.\n\n",
};

QString reply(int bytes)
{
    QString text = QStringLiteral("# Analisi del contratto\n\n");
    for (int i = 0; text.toUtf8().size() < bytes; ++i) {
        text += QString::fromUtf8(kParagraph);
        text += QString::fromUtf8(kBlocks[i % std::size(kBlocks)]);
    }
    return text;
}

// Plain prose, as most of a streamed reply is.
QString prose(int bytes)
{
    QString text;
    while (text.toUtf8().size() < bytes)
        text += QString::fromUtf8(kParagraph);
    return text;
}

struct Host {
    Host()
    {
        window.setFixedWidth(760);
        auto* layout = new QVBoxLayout(&window);
        markdown = new AgentMarkdown;
        layout->addWidget(markdown);
        layout->addStretch(1);
        window.resize(760, 2000);
        window.show();
    }
    void layOut()
    {
        QCoreApplication::sendPostedEvents();
        window.layout()->activate();
    }
    QWidget window;
    AgentMarkdown* markdown;
};

void renderReply(benchmark::State& state)
{
    const QString text = reply(20 * 1024);
    for (auto _ : state) {
        Host host;
        host.markdown->setMarkdown(text, false);
        host.layOut();
        benchmark::DoNotOptimize(host.markdown->height());
    }
    state.counters["bytes"] = double(text.toUtf8().size());
}
BENCHMARK(renderReply)->Unit(benchmark::kMillisecond);

void cmarkParse(benchmark::State& state)
{
    const QByteArray text = reply(20 * 1024).toUtf8();
    cmark_gfm_core_extensions_ensure_registered();
    for (auto _ : state) {
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
        for (const char* name : {"table", "strikethrough", "autolink", "tasklist", "tagfilter"})
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        cmark_parser_feed(parser, text.constData(), std::size_t(text.size()));
        cmark_node* doc = cmark_parser_finish(parser);
        benchmark::DoNotOptimize(doc);
        cmark_node_free(doc);
        cmark_parser_free(parser);
    }
}
BENCHMARK(cmarkParse)->Unit(benchmark::kMillisecond);

// One delta of about twenty characters into the open paragraph, shown and
// laid out, with the reply at `state.range(0)` KB.
void streamDelta(benchmark::State& state)
{
    const QString base = prose(int(state.range(0)) * 1024) + QStringLiteral("La parte finale");
    Host host;
    QString text = base;
    host.markdown->setMarkdown(text, true);
    host.markdown->flush();
    host.layOut();
    int n = 0;
    for (auto _ : state) {
        text += QStringLiteral(" parola %1 piu").arg(n++ % 10);
        host.markdown->setMarkdown(text, true);
        host.markdown->flush();
        host.layOut();
        if (text.size() > base.size() + 600) {
            // Back to the base: a text that does not extend the old one is
            // parsed whole, which is not what is measured.
            state.PauseTiming();
            text = base;
            host.markdown->setMarkdown(text, true);
            host.markdown->flush();
            host.layOut();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(streamDelta)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

void typesetFormulas(benchmark::State& state)
{
    const char* const formulas[] = {
        "\\frac{a+b}{c}", "\\sum_{i=1}^{n} i^2", "\\sqrt{x^2+1}", "\\int_0^1 f(x)\\,dx", "\\left( \\frac{a}{b} \\right)",
        "\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", "\\alpha + \\beta \\leq \\gamma", "x_i^{n+1}",
        "\\lim_{x \\to 0} \\frac{\\sin x}{x}", "f(x) = \\begin{cases} 1 & x > 0 \\\\ 0 & \\text{altrimenti} \\end{cases}",
    };
    int round = 0;
    for (auto _ : state) {
        // A number of its own per round, so that no formula comes from the cache.
        const QString tag = QString::number(round++);
        for (int i = 0; i < 100; ++i) {
            const QString tex = QString::fromLatin1(formulas[i % 10]) + QStringLiteral(" + ") + tag + QString::number(i);
            benchmark::DoNotOptimize(TexFormula::typeset(tex, i % 2 == 0, 16));
        }
    }
}
BENCHMARK(typesetFormulas)->Unit(benchmark::kMillisecond);

// A message on a screen of the transcript's size: the widget as tall as its
// content inside a viewport that shows its first 900 pixels.
struct Screen {
    Screen()
    {
        viewport.resize(760, 900);
        markdown = new AgentMarkdown(&viewport);
        viewport.show();
    }
    void layOut()
    {
        QCoreApplication::sendPostedEvents();
        markdown->setGeometry(0, 0, 760, markdown->heightForWidth(760));
        QCoreApplication::sendPostedEvents();
    }
    void paint() { viewport.repaint(); }
    QWidget viewport;
    AgentMarkdown* markdown;
};

QString longInput(int which)
{
    using namespace quillory::testing;
    switch (which) {
    case 0: return clauseTable(1000);
    case 1: return obligationList(1200);
    case 2: return unbrokenWord(100'000);
    case 3: return unbrokenWord(100'000, QStringLiteral("[a"));
    case 4: return unbrokenWord(100'000, QStringLiteral("a]"));
    default: return megabyteReply();
    }
}

const char* const kLongNames[] = {"table_1000_rows", "list_1200_items", "word_100000", "word_open_brackets",
                                  "word_close_brackets", "reply_1MB"};

// The parser alone: the segments, and the blocks of each text segment.
void BM_LongAnswerParse(benchmark::State& state)
{
    const QString text = longInput(int(state.range(0)));
    state.SetLabel(kLongNames[state.range(0)]);
    for (auto _ : state) {
        const MarkdownSegments segments = parseSegments(text);
        for (const MarkdownSegment& s : segments) {
            if (s.kind == MarkdownSegment::Kind::text)
                benchmark::DoNotOptimize(MarkdownParser::parse(s.content));
        }
    }
}
BENCHMARK(BM_LongAnswerParse)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

// Shown at once, as a finished reply is when its thread opens.
void BM_LongAnswerOneShot(benchmark::State& state)
{
    const QString text = longInput(int(state.range(0)));
    state.SetLabel(kLongNames[state.range(0)]);
    for (auto _ : state) {
        auto screen = std::make_unique<Screen>();
        screen->markdown->setMarkdown(text, false);
        screen->layOut();
        screen->paint();
        benchmark::DoNotOptimize(screen->markdown->height());
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = double(text.toUtf8().size());
}
BENCHMARK(BM_LongAnswerOneShot)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 100,000-character word sharing its paragraph, shown at once: after a
// short label, and followed by a sentence.
void BM_LongWordSharingItsParagraph(benchmark::State& state)
{
    const QString word = quillory::testing::unbrokenWord(100'000);
    const QString text = state.range(0) == 0 ? QStringLiteral("Riferimento: ") + word
                                             : word + QStringLiteral(" e poi la frase che segue la parola, come la scrive l'agente.");
    state.SetLabel(state.range(0) == 0 ? "after_label" : "before_sentence");
    for (auto _ : state) {
        auto screen = std::make_unique<Screen>();
        screen->markdown->setMarkdown(text, false);
        screen->layOut();
        screen->paint();
        benchmark::DoNotOptimize(screen->markdown->height());
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LongWordSharingItsParagraph)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Streamed in random pieces of up to `most` characters, each piece shown,
// laid out and painted as its frame would be: the longest and the mean
// update. The pieces of the megabyte are longer (a stream sends several per
// frame), and past a minute the stream stops: the figures are then those of
// the part streamed.
void BM_LongAnswerStreamed(benchmark::State& state)
{
    const QString text = longInput(int(state.range(0)));
    state.SetLabel(kLongNames[state.range(0)]);
    const int most = state.range(0) == 5 ? 2000 : 120;
    const std::vector<QString> chunks = quillory::testing::randomChunks(text, most);
    double longest = 0;
    double total = 0;
    int updates = 0;
    for (auto _ : state) {
        Screen screen;
        QString shown;
        QElapsedTimer all;
        all.start();
        for (const QString& chunk : chunks) {
            shown += chunk;
            QElapsedTimer one;
            one.start();
            screen.markdown->setMarkdown(shown, true);
            screen.markdown->flush();
            screen.layOut();
            screen.paint();
            const double ms = one.nsecsElapsed() / 1e6;
            longest = std::max(longest, ms);
            total += ms;
            ++updates;
            if (all.elapsed() > 60'000)
                break;
        }
        screen.markdown->setMarkdown(shown, false);
        screen.layOut();
        state.counters["streamed_share"] = double(shown.size()) / double(text.size());
    }
    state.counters["longest_update_ms"] = longest;
    state.counters["mean_update_ms"] = updates ? total / updates : 0;
    state.counters["updates"] = updates;
}
BENCHMARK(BM_LongAnswerStreamed)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1);

// CPU time of the calling thread: the busy part of a turn, where the
// wall-clock gap also holds the time a loaded machine gave to others.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Turns {
    double longestMs = 0;    // the longest gap between two ticks
    double longestCpuMs = 0; // the most CPU time between two ticks
    double busyForMs = 0;    // until the last turn that did anything
};

// Runs the loop while the user reads: ticks of a 1 ms timer for two seconds
// after the last turn that did anything.
Turns idleTurns()
{
    Turns turns;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer gap;
    qint64 cpuAtTick = threadCpuNs();
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        turns.longestMs = std::max(turns.longestMs, gap.nsecsElapsed() / 1e6);
        gap.restart();
        const qint64 cpu = threadCpuNs();
        turns.longestCpuMs = std::max(turns.longestCpuMs, (cpu - cpuAtTick) / 1e6);
        cpuAtTick = cpu;
    });
    gap.start();
    tick.start();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (gap.nsecsElapsed() > 3'000'000)
            quiet.restart();
    }
    tick.stop();
    turns.busyForMs = clock.nsecsElapsed() / 1e6 - 2000;
    return turns;
}

// Shows an empty window and runs the loop until the platform has exposed
// and painted it; the milliseconds that took.
double showAndWaitForExpose(QWidget& window)
{
    QElapsedTimer clock;
    clock.start();
    window.show();
    while (!window.testAttribute(Qt::WA_Mapped) && clock.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

// A thread whose last reply is `reply`, opened in a window on screen: from
// showing the transcript to its first painted frame; then the loop runs
// until the rest is built, and its longest turn (the gap between two ticks
// of a 1 ms timer, and the most CPU time between two) is the frame the user
// could have waited for. Then the window is narrowed: the turn that lays it
// out, and the longest turn while the rest is laid out again.
void openThreadWithReply(benchmark::State& state, const QString& reply)
{
    const DateTime at = DateTime::now();
    std::vector<ChatMessage> messages{
        ChatCards::say(ChatAuthor::user(), QStringLiteral("Analizza il fascicolo"), at, QStringLiteral("u1")),
        ChatCards::say(ChatAuthor::agent(), reply, at, QStringLiteral("a1")),
    };
    double windowShown = 0;
    double firstFrame = 0;
    Turns built;
    double resized = 0;
    Turns relaid;
    for (auto _ : state) {
        ProviderContainer container;
        auto transcript = std::make_shared<ChatTranscript>();
        transcript->replaceAll(messages);
        QWidget window;
        window.resize(1000, 760);
        // The window is on screen before the thread opens, as the program's
        // is: one shown in the same turn is exposed only in the next, so the
        // repaint below painted nothing and the platform's first expose (the
        // window's buffer made and first written, the process's first paint)
        // counted as a turn of the build.
        windowShown = std::max(windowShown, showAndWaitForExpose(window));
        if (!window.testAttribute(Qt::WA_Mapped)) {
            state.SkipWithError("the window was never exposed: its repaint would paint nothing");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        auto* view = new TranscriptView(container, transcript, QStringLiteral("t1"), &window);
        view->setGeometry(0, 0, 1000, 760);
        view->show();
        view->flushLayout();
        window.repaint();
        firstFrame = std::max(firstFrame, clock.nsecsElapsed() / 1e6);
        const Turns b = idleTurns();
        built = {std::max(built.longestMs, b.longestMs), std::max(built.longestCpuMs, b.longestCpuMs),
                 std::max(built.busyForMs, clock.nsecsElapsed() / 1e6 - 2000)};
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        // Once built whole, the window narrowed below the reading column:
        // every segment is laid out again at the new width.
        QElapsedTimer narrowing;
        narrowing.start();
        window.resize(560, 760);
        view->setGeometry(0, 0, 560, 760);
        view->flushLayout();
        window.repaint();
        resized = std::max(resized, narrowing.nsecsElapsed() / 1e6);
        const Turns r = idleTurns();
        relaid = {std::max(relaid.longestMs, r.longestMs), std::max(relaid.longestCpuMs, r.longestCpuMs),
                  std::max(relaid.busyForMs, r.busyForMs)};
    }
    state.counters["window_exposed_ms"] = windowShown;
    state.counters["first_frame_ms"] = firstFrame;
    state.counters["longest_turn_after_ms"] = built.longestMs;
    state.counters["longest_turn_cpu_after_ms"] = built.longestCpuMs;
    state.counters["built_whole_ms"] = built.busyForMs;
    state.counters["narrowed_once_built_ms"] = resized;
    state.counters["longest_turn_after_narrowing_ms"] = relaid.longestMs;
    state.counters["longest_turn_cpu_after_narrowing_ms"] = relaid.longestCpuMs;
    state.counters["relaid_whole_after_ms"] = relaid.busyForMs;
}

void BM_OpenThreadWithAMegabyteReply(benchmark::State& state)
{
    openThreadWithReply(state, quillory::testing::megabyteReply());
}
BENCHMARK(BM_OpenThreadWithAMegabyteReply)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with a megabyte of paragraphs that each hold a web link, a
// citation and an inline formula: apart, as one loose list, and apart with
// their links by reference (one block).
void BM_OpenThreadWithADenseMegabyteReply(benchmark::State& state)
{
    using quillory::testing::DenseForm;
    const DenseForm form = DenseForm(state.range(0));
    state.SetLabel(form == DenseForm::paragraphs ? "paragraphs" : form == DenseForm::listItems ? "list_items" : "reference_links");
    openThreadWithReply(state, quillory::testing::denseReply(1'000'000, form));
}
BENCHMARK(BM_OpenThreadWithADenseMegabyteReply)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with a reply that holds the list of 1,200 items between two
// hundred kilobytes of sections, so that the list is built in the
// background, not on screen.
void BM_OpenThreadWithAReplyHoldingALongList(benchmark::State& state)
{
    using namespace quillory::testing;
    openThreadWithReply(state, megabyteReply(100'000) + QStringLiteral("Gli obblighi del fornitore:\n\n") + obligationList(1200)
                                   + u'\n' + megabyteReply(100'000));
}
BENCHMARK(BM_OpenThreadWithAReplyHoldingALongList)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loadInterFonts(QStringLiteral(QUILLORY_TEST_DATA_DIR "/assets"));
    ThemeController::instance().apply(AppTheme::light());
    return runAskedBenchmarks(argc, argv);
}
