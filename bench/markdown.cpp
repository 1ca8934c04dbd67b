// links: q_ui
//
// Agent markdown: a 20 KB reply with tables, code and math rendered at once
// (parsed, built and laid out at the transcript's width), beside
// cmark-gfm's own parse of the same text with the same extensions; the cost
// of one streamed delta (parse, build and layout of what changed) when the
// reply already holds 1 KB and 100 KB; and 100 formulas typeset.
#include "ui/chat/markdown/agent_markdown.h"
#include "ui/chat/markdown/tex/tex_formula.h"

#include "core/theme/app_theme.h"
#include "bench_main.h"

#include <QApplication>
#include <QVBoxLayout>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <benchmark/benchmark.h>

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
