// links: q_render
//
// Renders mixed documents of 5, 20 and 80 pages, and beside them writes the
// same texts with QPdfWriter and plain drawText, without any layout: the
// floor that the renderer is measured against (time per page); and the two
// side by side.
#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_layout/pdf_font.h"
#include "features/document/render/pdf_renderer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

using namespace quillory;

namespace {

// Mixed documents are generated as JSON and parsed into a QuillDocument before timing starts; then
// the same document goes to PdfRenderer or to a bare QPdfWriter loop that gives the floor. Two
// benchmarks time one side each for a given page count, and a third runs both sides in turn and
// reports ratios of CPU time. The fonts are loaded once on first use, which happens inside a
// benchmark and so after main has made the QGuiApplication.
const PdfFontSet& fonts()
{
    static const PdfFontSet set = PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR));
    return set;
}

// Page 0 is a short cover; every other page has the same eight blocks and takes its layout from i
// % 4. Five pages give cover, twoColumn, premium, standard, standard: the table's first entry is
// first used by page 4.
std::string mixedPage(int i)
{
    static const char* layouts[] = {"standard", "twoColumn", "premium", "standard"};
    if (i == 0)
        return R"({"title":"Relazione","layout":"cover","blocks":[)"
               R"({"type":"paragraph","text":"Sintesi dei rilievi eseguiti e delle stime dei lavori necessari."},)"
               R"({"type":"metrics","items":[{"label":"Danno","value":"€ 48.200","delta":"+12%"}]}]})";
    const std::string layout = layouts[i % 4];
    return R"({"title":"Sezione )" + std::to_string(i + 1) + R"(","layout":")" + layout + R"(","blocks":[)"
           R"({"type":"heading","text":"Analisi della pratica n. )" + std::to_string(i + 1) + R"(","level":1},)"
           R"({"type":"paragraph","text":"Il sopralluogo è avvenuto alle 9:30. Le superfici misurano 12 × 4 m e l'umidità è più alta del previsto — soprattutto al piano terra, dove l'intonaco è ammalorato."},)"
           R"({"type":"heading","text":"Elementi rilevati","level":3},)"
           R"({"type":"bullets","items":["Infiltrazioni dal terrazzo","Intonaco ammalorato per circa 30 m²","Serramenti da sostituire"]},)"
           R"({"type":"heading","text":"Computo","level":2},)"
           R"({"type":"table","columns":["Voce","Quantità","Importo"],"rows":[["Impermeabilizzazione","120 m²","€ 18.000"],["Intonaci","30 m²","€ 4.200"],["Serramenti","4","€ 26.000"]],"caption":"Listino 2025."},)"
           R"({"type":"metrics","items":[{"label":"Danno","value":"€ 48.200","delta":"+12%"},{"label":"Durata","value":"9 sett.","delta":"-2"}]},)"
           R"({"type":"quote","text":"Le opere vanno eseguite prima dell'inverno.","author":"Direzione lavori"})"
           "]}";
}

DocumentPtr mixedDocument(int pages)
{
    std::string json = R"({"id":"bench","metadata":{"title":"Perizia tecnica","author":"Ing. Bellè","client":"Condominio"},)"
                       R"("theme":{"accent":"#1d4ed8","brandName":"Studio"},"pages":[)";
    for (int i = 0; i < pages; ++i)
        json += (i ? "," : "") + mixedPage(i);
    return QuillDocument::fromJsonText(std::string_view(json + "]}"));
}

// Every text the renderer draws for a block, one string each.
QStringList textsOf(const DocBlock& block)
{
    // An empty text still yields one empty string, so the floor moves down a line for it.
    return block.plainText().split(QLatin1Char('\n'));
}

void BM_RenderMixedDocument(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const DocumentPtr document = mixedDocument(pages);
    const PdfRenderer renderer(fonts());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = renderer.render(*document);
        bytes = std::size_t(pdf.size());
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pages"] = pages;
    // The rate flag gives pages per second over all iterations, and the inversion turns that into
    // seconds per page: 20 pages in 40 ms are 500 pages per second, shown as 0.002 s.
    state.counters["time_per_page"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["kB"] = double(bytes) / 1024.0;
}

// The same texts written with QPdfWriter and plain drawText, without any
// layout: the regular face for every block, the bold one for headings.
QByteArray plainDrawText(const QuillDocument& document, const QFont& body, const QFont& heading)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dpi one unit is one point, so the positions below are in points. Page size and margins
    // are set before the painter begins, so that they hold from the first page on.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (std::size_t p = 0; p < document.pages().size(); ++p) {
        // The painter starts on a page of its own; a call for page 0 as well would leave a blank
        // sheet in front.
        if (p > 0)
            writer.newPage();
        qreal y = 60;
        for (const BlockPtr& block : document.pages()[p]->blocks()) {
            painter.setFont(block->kind() == BlockKind::heading ? heading : body);
            // Lines step down by a fixed 14 points from 60, with no wrapping and no measuring,
            // which keeps layout work out of the floor.
            for (const QString& line : textsOf(*block)) {
                painter.drawText(QPointF(56, y), line);
                y += 14;
            }
        }
    }
    // Ending the painter completes the PDF in the buffer, so it has to come before the bytes are
    // returned.
    painter.end();
    return pdf;
}

// The order of the members matters: body and heading are made from regular and bold, which must be
// initialised first. Keeping all four together also keeps the PdfFonts alive as long as the QFonts
// made from them.
struct FloorFonts {
    pdf::PdfFont regular = pdf::PdfFont::fromTrueType(fonts().regular);
    pdf::PdfFont bold = pdf::PdfFont::fromTrueType(fonts().bold);
    QFont body = regular.font(10);
    QFont heading = bold.font(22);
};

void BM_PlainDrawTextFloor(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const DocumentPtr document = mixedDocument(pages);
    const FloorFonts floor;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = plainDrawText(*document, floor.body, floor.heading);
        bytes = std::size_t(pdf.size());
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pages"] = pages;
    state.counters["time_per_page"] =
        benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["kB"] = double(bytes) / 1024.0;
}

// Only the difference of two readings means anything. Time spent waiting, or working on other
// threads, is not in it. 2 s and 500,000 ns give 2000.5 ms.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The two ratios themselves: within every round the renderer and the floor
// on 20 and on 80 pages, each timed by this thread's CPU time, so that all
// four meet the same load of a shared machine. The total on 20 pages, and
// the cost of each page past the 20th.
void BM_RenderAgainstTheFloor(benchmark::State& state)
{
    const DocumentPtr twenty = mixedDocument(20);
    const DocumentPtr eighty = mixedDocument(80);
    const PdfRenderer renderer(fonts());
    const FloorFonts floor;
    double ours20 = 0, ours80 = 0, floor20 = 0, floor80 = 0;
    // Adds the cost of one call to a running total. The returned bytes are freed at the end of the
    // middle statement, before the second reading, so both sides pay for that too.
    const auto timed = [](double& total, const auto& work) {
        const double at = threadCpuMs();
        benchmark::DoNotOptimize(work().constData());
        total += threadCpuMs() - at;
    };
    for (auto _ : state) {
        timed(ours20, [&] { return renderer.render(*twenty); });
        timed(floor20, [&] { return plainDrawText(*twenty, floor.body, floor.heading); });
        timed(ours80, [&] { return renderer.render(*eighty); });
        timed(floor80, [&] { return plainDrawText(*eighty, floor.body, floor.heading); });
    }
    // Both totals cover the same number of rounds, so the count cancels out.
    state.counters["ratio_20_pages"] = ours20 / floor20;
    // Subtracting the 20-page total leaves the cost of 60 more pages, without what each document
    // costs once. With 30 and 90 ms against 10 and 40 ms this gives 60 / 30 = 2, while the ratio
    // on 20 pages is 3.
    state.counters["ratio_per_extra_page"] = (ours80 - ours20) / (floor80 - floor20);
    // The totals are divided by the iterations, which gives milliseconds per round.
    state.counters["ours_20_ms"] = benchmark::Counter(ours20, benchmark::Counter::kAvgIterations);
    state.counters["floor_20_ms"] = benchmark::Counter(floor20, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_RenderMixedDocument)->Arg(5)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDrawTextFloor)->Arg(5)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);
// Rounds repeat for at least five seconds, so the ratios rest on sums and not on one noisy round.
BENCHMARK(BM_RenderAgainstTheFloor)->Unit(benchmark::kMillisecond)->MinTime(5.0);

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows; whatever is left ends the run with 1 before
    // anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
