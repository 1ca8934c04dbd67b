// links: q_workspace q_ui
//
// The live preview of a 20-page document: from an edit to the updated
// preview PDF through the real providers (the 300 ms quiet time skipped on a
// fake clock; the wait sleeps in the event loop until the preview changes),
// the page image of one A4 page at 96 dpi (warm: what a thumbnail costs up
// to its picture on the sheet, beside the same page read back from the
// file and a blank page's floor, with its parts: drawing the page from its
// layout or rasterising the file, encoding it, decoding it for the screen,
// and the general PNG encoder it replaced), and the resident memory before
// and after 200 renders of the same document in a row.
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/document/model/quill_document.h"
#include "features/document/render/page_png.h"
#include "features/document/render/pdf_renderer.h"
#include "features/document/render/pdf_sources.h"
#include "features/document/render/render_providers.h"
#include "features/workspace/active_document_provider.h"
#include "features/workspace/viewer/rendered_pdf.h"
#include "features/document/export/snapshot_store.h"
#include "ui/common/page_thumbnail.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <string>

using namespace quillory;

namespace {

class ActiveSource : public Notifier<DocumentPtr> {
public:
    DocumentPtr build(Ref&) override { return nullptr; }
    void set(DocumentPtr d) { setState(std::move(d)); }
};
const NotifierProvider<ActiveSource> activeSource;

DocumentPtr document(int pages, int edit)
{
    std::string json = R"({"id":"bench","metadata":{"title":"Perizia","createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-01T00:00:00.)";
    json += std::to_string(100000 + edit).substr(1) + R"(Z"},"pages":[)";
    for (int i = 0; i < pages; ++i) {
        json += (i ? "," : "");
        json += R"({"title":"Sezione )" + std::to_string(i + 1) + R"(","layout":"standard","blocks":[)"
                R"({"type":"heading","text":"Analisi )" + std::to_string(i + 1) + R"(","level":1},)"
                R"({"type":"paragraph","text":"Il sopralluogo è avvenuto alle 9:30; le superfici misurano 12 × 4 m e l'umidità è più alta del previsto, soprattutto al piano terra. Modifica )" +
                std::to_string(edit) + R"("},)"
                R"({"type":"bullets","items":["Infiltrazioni dal terrazzo","Intonaco ammalorato","Serramenti da sostituire"]},)"
                R"({"type":"table","columns":["Voce","Importo"],"rows":[["Impermeabilizzazione","€ 18.000"],["Intonaci","€ 4.200"]]}]})";
    }
    return QuillDocument::fromJsonText(std::string_view(json + "]}"));
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

void BM_EditToPreviewPdf20Pages(benchmark::State& state)
{
    FakeScheduler clock;
    ProviderContainer c({.overrides = {activeDocumentProvider.overrideWith([](Ref& ref) { return ref.watch(activeSource); }),
                                       assetRootProvider.overrideWithValue(QStringLiteral(QUILLORY_TEST_DATA_DIR))},
                         .scheduler = &clock});
    auto shownVersion = [&] {
        const AsyncValue<RenderedPdfPtr> value = c.read(renderedPdfProvider);
        const RenderedPdfPtr* shown = value.valueOrNull();
        return shown && *shown ? (*shown)->version : -1;
    };
    // Waiting sleeps in the event loop; the preview's own change wakes it.
    QEventLoop loop;
    int awaited = -1;
    Subscription preview = c.listen(renderedPdfProvider, [&](const auto*, const auto&) {
        if (shownVersion() > awaited)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto waitBeyond = [&](int version) {
        awaited = version;
        if (shownVersion() > version)
            return;
        limit.start(60000);
        loop.exec();
        limit.stop();
    };
    c.notifier(activeSource)->set(document(20, 0));
    waitBeyond(-1);
    int edit = 1;
    for (auto _ : state) {
        const int before = shownVersion();
        c.notifier(activeSource)->set(document(20, edit++));
        clock.advance(RenderedPdfNotifier::kQuietTimeMs); // the quiet time is not measured
        waitBeyond(before);
    }
}
BENCHMARK(BM_EditToPreviewPdf20Pages)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

const PdfFontSet& benchFonts()
{
    static const PdfFontSet fonts = PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR));
    return fonts;
}

const DocumentPtr& onePageDocument()
{
    static const DocumentPtr doc = document(1, 0);
    return doc;
}

// Made as the render provider makes a PDF: its source remembered, so its
// pages can be drawn from their layout.
QByteArray onePagePdf()
{
    static const QByteArray pdf = [] {
        QByteArray bytes = PdfRenderer(benchFonts()).render(*onePageDocument());
        PdfSources::remember(bytes, PdfSource{onePageDocument(), std::make_shared<const PdfFontSet>(benchFonts())});
        return bytes;
    }();
    return pdf;
}

QImage drawnPage()
{
    QByteArray copy = onePagePdf();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    const QSizeF points = pdf.pagePointSize(0);
    return pdf.render(0, QSize(qRound(points.width() * 96.0 / 72.0), qRound(points.height() * 96.0 / 72.0)));
}

// What a thumbnail costs, from the PDF the renderer made to the picture on
// the sheet: the page at 96 dpi as PNG (what the page-image provider's
// worker does), then decoded and cut to a 200 px sheet as every thumbnail
// does before it can paint it (the review tab's size; at twice the density
// on a high-density screen).
void BM_PageImageA4At96Dpi(benchmark::State& state)
{
    const QByteArray pdf = onePagePdf();
    const double dpr = double(state.range(0));
    const QSize sheet = QSize(200, PageThumbnail::heightFor(200)) * dpr;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray png = drawPdfPage(pdf, 0);
        bytes = std::size_t(png.size());
        benchmark::DoNotOptimize(PageThumbnail::sheetImage(png, sheet, dpr));
    }
    state.counters["kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_PageImageA4At96Dpi)->Arg(1)->Arg(2)->ArgName("dpr")->Unit(benchmark::kMillisecond);

// The same page read back from the file and rasterised (what it cost
// before, and still costs for bytes the renderer did not make here).
void BM_PageImageFromTheFile(benchmark::State& state)
{
    const QByteArray pdf = onePagePdf();
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = std::size_t(rasterizePdfPage(pdf, 0).size());
    state.counters["kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_PageImageFromTheFile)->Unit(benchmark::kMillisecond);

// The floor: a blank page of the same size filled white and encoded.
void BM_PageImageFloorBlankPage(benchmark::State& state)
{
    for (auto _ : state) {
        QImage page(PdfRenderer::pagePixels(96), QImage::Format_RGB32);
        page.fill(Qt::white);
        benchmark::DoNotOptimize(PagePng::encodeOverWhite(page));
    }
}
BENCHMARK(BM_PageImageFloorBlankPage)->Unit(benchmark::kMillisecond);

// Its parts: laying the page out and drawing it ...
void BM_PageImagePaintOnly(benchmark::State& state)
{
    const PdfRenderer renderer(benchFonts());
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.paintPage(*onePageDocument(), 0, PdfRenderer::pagePixels(96)));
}
BENCHMARK(BM_PageImagePaintOnly)->Unit(benchmark::kMillisecond);

// ... against reading the PDF and rasterising the page ...
void BM_PageImageDrawOnly(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(drawnPage());
}
BENCHMARK(BM_PageImageDrawOnly)->Unit(benchmark::kMillisecond);

// ... encoding it ...
void BM_PageImageEncodeOnly(benchmark::State& state)
{
    const QImage page = drawnPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(PagePng::encodeOverWhite(page));
}
BENCHMARK(BM_PageImageEncodeOnly)->Unit(benchmark::kMillisecond);

// ... the general PNG encoder on the same page, laid over white first ...
void BM_PageImageGeneralPngEncoder(benchmark::State& state)
{
    const QImage drawn = drawnPage();
    std::size_t bytes = 0;
    for (auto _ : state) {
        QImage page(drawn.size(), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            painter.drawImage(0, 0, drawn);
        }
        QByteArray png;
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        page.save(&out, "PNG");
        bytes = std::size_t(png.size());
    }
    state.counters["kB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_PageImageGeneralPngEncoder)->Unit(benchmark::kMillisecond);

// ... and decoding it again for the screen: the PNG alone, and cut to the
// 200 px sheet.
void BM_PageImageDecode(benchmark::State& state)
{
    const QByteArray png = rasterizePdfPage(onePagePdf(), 0);
    for (auto _ : state) {
        QImage image;
        image.loadFromData(png, "PNG");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_PageImageDecode)->Unit(benchmark::kMillisecond);
void BM_PageImageDecodeForTheSheet(benchmark::State& state)
{
    const QByteArray png = rasterizePdfPage(onePagePdf(), 0);
    const QSize sheet(200, PageThumbnail::heightFor(200));
    for (auto _ : state)
        benchmark::DoNotOptimize(PageThumbnail::sheetImage(png, sheet, 1.0));
}
BENCHMARK(BM_PageImageDecodeForTheSheet)->Unit(benchmark::kMillisecond);

void BM_Resident200Renders20Pages(benchmark::State& state)
{
    const PdfFontSet fonts = PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR));
    const DocumentPtr doc = document(20, 0);
    for (auto _ : state) {
        PdfRenderer(fonts).render(*doc); // warm caches first
        const double before = residentMegabytes();
        for (int i = 0; i < 200; ++i)
            benchmark::DoNotOptimize(PdfRenderer(fonts).render(*doc));
        const double after = residentMegabytes();
        state.counters["rss_before_MB"] = before;
        state.counters["rss_after_MB"] = after;
    }
}
BENCHMARK(BM_Resident200Renders20Pages)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
