// links: q_ui
//
// Code colours: the highlighter over 5,000-line files of each language (the
// corpus of the differential test repeated), the inputs that once made it
// slow (an unterminated string or comment, one very long string, a tag with
// 10,000 attributes), and a code block built from a 5,000-line file as the
// reply shows it (tokens, document and layout).
#include "ui/chat/markdown/code_block.h"
#include "ui/chat/markdown/code_highlighter.h"
#include "ui/chat/markdown/code_text.h"

#include "offscreen_bench_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QFile>

#include <memory>

#include <benchmark/benchmark.h>

using namespace quillory;

namespace {

// The corpus files of a language, repeated to `lines` lines.
QString corpus(const char* language, int lines = 5000)
{
    const QDir dir(QStringLiteral(QUILLORY_SOURCE_DIR "/tests/ui_markdown/code_corpus/") + QString::fromLatin1(language));
    QString all;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll()) + u'\n';
    }
    const int have = int(all.count(u'\n'));
    QString out;
    for (int n = 0; n < lines && have > 0; n += have)
        out += all;
    return out.section(u'\n', 0, lines - 1);
}

void highlightFile(benchmark::State& state, const char* language)
{
    const QString code = corpus(language);
    std::size_t tokens = 0;
    for (auto _ : state) {
        const auto found = CodeHighlighter::highlight(code, QString::fromLatin1(language));
        tokens = found ? found->size() : 0;
        benchmark::DoNotOptimize(tokens);
    }
    state.counters["tokens"] = double(tokens);
    state.SetBytesProcessed(int64_t(state.iterations()) * code.size() * 2);
}

void highlightText(benchmark::State& state, const char* language, QString code)
{
    for (auto _ : state) {
        const auto found = CodeHighlighter::highlight(code, QString::fromLatin1(language));
        benchmark::DoNotOptimize(found);
    }
}

// 5,000 lines behind an opening mark that never closes.
QString unterminated(const char* language, const char* mark)
{
    return QString::fromLatin1(mark) + corpus(language);
}

QString longString(const char* before, const char* after)
{
    return QString::fromLatin1(before) + QString(24'000, u'x') + QString::fromLatin1(after);
}

// A yaml list of 5,000 items written as prose, some a paragraph long,
// with a few keys, quoted items and nested bullets among them.
QString yamlListItems()
{
    const QString items[] = {
        QStringLiteral("- Il contratto di locazione n. %1 del 12/03/2024 tra Alfa S.r.l. e Beta S.p.A. prevede un "
                       "canone mensile di 1.200 euro, da versare entro il giorno 5 di ogni mese con bonifico sul conto "
                       "indicato dal locatore; il ritardo oltre 20 giorni costituisce inadempimento grave ai sensi "
                       "dell'art. 5 della legge n. 392 del 1978, e il conduttore rinuncia fin d'ora a ogni eccezione "
                       "che non sia stata sollevata per iscritto entro trenta giorni dalla consegna dell'immobile"),
        QStringLiteral("- verificare la notifica della diffida n. %1 e la data di ricezione della raccomandata"),
        QStringLiteral("- termine: 30 giorni dalla ricezione"),
        QStringLiteral("  - - parte ricorrente %1, rappresentata e difesa dall'avv. Mario Rossi"),
        QStringLiteral("- \"Art. %1\" comma 2, lettera b) del codice"),
        QStringLiteral("- allegati depositati: procura, visura camerale, copia del contratto e delle fatture insolute"),
    };
    QString out;
    for (int i = 0; i < 5000; ++i)
        out += items[i % std::size(items)].arg(i) + u'\n';
    return out;
}

QString manyAttributes()
{
    QString tag = QStringLiteral("<item");
    for (int i = 0; i < 10'000; ++i)
        tag += QStringLiteral(" a%1=\"v%1\"").arg(i);
    return tag + QStringLiteral(">text</item>\n<b>end</b>");
}

// What building the block holds the interface thread for (its tokens and
// the first slice of its code), then the longest of the later slices, the
// time until the last one went in, and the first paint of the whole.
void buildCodeBlock(benchmark::State& state, const char* language, const QString& code)
{
    double longest = 0;
    double untilLaidOut = 0;
    double paint = 0;
    for (auto _ : state) {
        auto owned = std::make_unique<CodeBlock>(code, QString::fromLatin1(language), false);
        CodeBlock& block = *owned;
        block.resize(720, block.heightForWidth(720));
        benchmark::DoNotOptimize(block.codeView()->sizeHint());
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        while (!block.codeView()->isLaidOut()) {
            QElapsedTimer slice;
            slice.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, slice.nsecsElapsed() / 1e6);
        }
        untilLaidOut = clock.nsecsElapsed() / 1e6;
        CodeText* text = block.codeView();
        text->resize(text->sizeHint());
        QImage picture(720, CodeBlock::maxCodeHeight, QImage::Format_ARGB32_Premultiplied);
        clock.restart();
        text->render(&picture, QPoint(), QRegion(0, 0, 720, CodeBlock::maxCodeHeight));
        paint = clock.nsecsElapsed() / 1e6;
        owned.reset(); // its end is no part of its building
        state.ResumeTiming();
    }
    state.counters["longest_slice_ms"] = longest;
    state.counters["laid_out_ms"] = untilLaidOut;
    state.counters["first_paint_ms"] = paint;
}

} // namespace

BENCHMARK_CAPTURE(highlightFile, bash, "bash")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightFile, dart, "dart")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightFile, javascript, "javascript")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightFile, json, "json")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightFile, markdown, "markdown")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightFile, python, "python")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightFile, sql, "sql")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightFile, xml, "xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightFile, yaml, "yaml")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(highlightText, python_open_triple_quote, "python", unterminated("python", "x = \"\"\""))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightText, dart_open_triple_quote, "dart", unterminated("dart", "var s = '''"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightText, javascript_open_comment, "javascript", unterminated("javascript", "/*"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightText, javascript_open_template, "javascript", unterminated("javascript", "`"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightText, json_long_string, "json", longString("{\"a\": \"", "\", \"n\": 1}"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightText, bash_long_string, "bash", longString("echo \"", "\"; echo $HOME"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightText, python_long_string, "python", longString("s = '", "'\nprint(s)"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightText, yaml_list_items, "yaml", yamlListItems())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highlightText, xml_many_attributes, "xml", manyAttributes())->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(buildCodeBlock, python, "python", corpus("python"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildCodeBlock, javascript, "javascript", corpus("javascript"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildCodeBlock, yaml_list_items, "yaml", yamlListItems())->Unit(benchmark::kMillisecond);

// The same file unhighlighted, all of it at once.
void buildPlainCodeBlock(benchmark::State& state)
{
    const QString code = corpus("python");
    for (auto _ : state) {
        CodeBlock block(code, QStringLiteral("text"), false);
        block.codeView()->finishFilling();
        block.resize(720, block.heightForWidth(720));
        benchmark::DoNotOptimize(block.codeView()->sizeHint());
    }
}
BENCHMARK(buildPlainCodeBlock)->Unit(benchmark::kMillisecond);

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
