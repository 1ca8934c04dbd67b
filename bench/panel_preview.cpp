// links: q_ui
//
// The side panel's PDF views on the offscreen platform.
// - An edit of the bound 20-page document until the live preview has painted
//   its new PDF (the 300 ms quiet time skipped on a fake clock), with the
//   render of the same document alone beside it: `beyond_render_ms` is what
//   the preview adds to the render, to be within one frame (16.7 ms). On
//   the way, from the edit: `bytes_ms` when the new PDF is in the provider
//   (`after_bytes_ms` from there to the paint, which the render's own time
//   on another thread does not blur),
//   `laid_out_ms` when the page view has laid it out, `page_on_show_ms`
//   when the page in view has its own image.
// - Scrolling a 200-page PDF in the page view: the slowest frame while the
//   pages on the way are cached (target 16 ms), the first paint of a page
//   that is not cached yet, its own image included (target 30 ms), and the
//   resident memory with it open.
// - For scale: one page rasterised at the preview's size alone, its top 60
//   rows alone, the PDF opened alone, and a fresh PDF's first two pages.
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "core/theme/app_theme.h"
#include "features/document/render/pdf_renderer.h"
#include "features/document/render/render_providers.h"
#include "features/document/service/doc_operation.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/viewer/rendered_pdf.h"
#include "features/workspace/review/review_request.h"
#include "features/workspace/workspace_notifier.h"
#include "storage/workspace_builders.h"
#include "ui/pdf/pdf_page_renderer.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/pdf/pdf_preview.h"
#include "offscreen_bench_main.h"

#include <QApplication>
#include <QBuffer>
#include <QPdfDocument>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>

using namespace quillory;
using namespace quillory::testing;

namespace {

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Sleeps in the event loop until the condition holds (a minute at most),
// looking every millisecond: spinning would take a core from the renders.
template<typename Condition>
bool waitFor(Condition condition)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    poll.start(1);
    limit.start(60000);
    return loop.exec() == 0;
}

double msSince(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

void BM_EditToShownPdf20Pages(benchmark::State& state)
{
    const QString assets = QStringLiteral(QUILLORY_TEST_DATA_DIR);
    auto workspace = std::make_shared<StoredWorkspace>();
    workspace->projects = {std::make_shared<const Project>(QStringLiteral("p"), QStringLiteral("Studio"))};
    workspace->documents.append({QStringLiteral("d"), makeDocument(QStringLiteral("d"), QStringLiteral("p"), 20, 4)});
    workspace->threads = {{QStringLiteral("t"), makeThread(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("Perizia"),
                                                           QStringLiteral("d"))}};
    workspace->activeThreadId = QStringLiteral("t");
    FakeScheduler clock;
    ProviderContainer c({.overrides = {localStoreProvider.overrideWithValue(std::shared_ptr<LocalStore>()),
                                       firstRunWorkspaceProvider.overrideWithValue(StoredWorkspacePtr(workspace)),
                                       reviewRequestProvider.overrideWithValue(ReviewRequest([](ProviderContainer&, const DocumentPtr&) {})),
                                       assetRootProvider.overrideWithValue(assets)},
                         .scheduler = &clock});
    const PdfFontSet fonts = PdfFontSet::load(assets);

    PdfPreview preview(c);
    preview.resize(600, 860);
    preview.show();
    auto shown = [&](int after) {
        return preview.shownVersion().value_or(-1) > after && preview.pageView() && preview.pageView()->isSettled();
    };
    if (!waitFor([&] { return shown(-1); })) {
        state.SkipWithError("the first PDF never showed");
        return;
    }
    // Steps of each edit, from the edit: the new PDF's bytes in the
    // provider, the page view laid out over them, the page on show with
    // its own image, every page on show with its own, and the paint after.
    PdfPageView* view = preview.findChild<PdfPageView*>();
    QElapsedTimer timer;
    double bytesAt = 0;
    double loadedAt = 0;
    const Subscription bytesListen = c.listen(renderedPdfProvider, [&](const AsyncValue<RenderedPdfPtr>*,
                                                                      const AsyncValue<RenderedPdfPtr>& value) {
        if (value.valueOrNull() && !value.isLoading() && bytesAt == 0)
            bytesAt = msSince(timer);
    });
    QObject::connect(view, &PdfViewport::documentLoaded, view, [&] { loadedAt = msSince(timer); });
    double renderMs = 0;
    double shownMs = 0;
    double bytesMs = 0;
    double loadedMs = 0;
    double firstPageMs = 0;
    int edit = 0;
    for (auto _ : state) {
        const int before = *preview.shownVersion();
        bytesAt = loadedAt = 0;
        timer.start();
        c.notifier(workspaceProvider)->apply({UpdateMetadata{.title = QStringLiteral("Perizia %1").arg(++edit)}});
        clock.advance(RenderedPdfNotifier::kQuietTimeMs); // the quiet time passes at once
        // The page on show first, then every page on show (the next one peeks in).
        // The PDF's key is worked out once: hashing its bytes at every look
        // would take the time measured.
        std::optional<PdfKey> key;
        const bool firstShown = waitFor([&] {
            if (!key) {
                const AsyncValue<RenderedPdfPtr> value = c.read(renderedPdfProvider);
                const RenderedPdfPtr* render = value.valueOrNull();
                if (!render || !*render || (*render)->version <= before)
                    return false;
                key = PdfPageRenderer::keyOf((*render)->bytes);
            }
            if (!preview.pageView())
                return false;
            const QSize pixels = view->pageRect(view->currentPage()).size() * view->viewport()->devicePixelRatioF();
            return !PdfPageRenderer::instance().cached(*key, view->currentPage() - 1, pixels).isNull();
        });
        firstPageMs += msSince(timer);
        if (!firstShown || !waitFor([&] { return shown(before); })) {
            state.SkipWithError("the edit never showed");
            return;
        }
        view->viewport()->repaint();
        const double ms = msSince(timer);
        state.SetIterationTime(ms / 1000.0);
        shownMs += ms;
        bytesMs += bytesAt;
        loadedMs += loadedAt;

        const DocumentPtr document = c.read(workspaceProvider)->activeDocument();
        timer.restart();
        benchmark::DoNotOptimize(PdfRenderer(fonts).render(*document));
        renderMs += msSince(timer);
    }
    const double n = double(state.iterations());
    state.counters["shown_ms"] = shownMs / n;
    state.counters["render_ms"] = renderMs / n;
    state.counters["beyond_render_ms"] = (shownMs - renderMs) / n;
    state.counters["bytes_ms"] = bytesMs / n;
    state.counters["after_bytes_ms"] = (shownMs - bytesMs) / n;
    state.counters["laid_out_ms"] = loadedMs / n;
    state.counters["page_on_show_ms"] = firstPageMs / n;
}
BENCHMARK(BM_EditToShownPdf20Pages)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

QByteArray bigPdf()
{
    static const QByteArray pdf = PdfRenderer(PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR)))
                                      .render(*makeDocument(QStringLiteral("big"), QStringLiteral("p"), 200, 4));
    return pdf;
}

void BM_Scroll200Pages(benchmark::State& state)
{
    const QByteArray pdf = bigPdf();
    const double residentBefore = residentMegabytes();
    for (auto _ : state) {
        PdfPageView view;
        view.resize(600, 860);
        view.show();
        view.open(pdf);
        if (!waitFor([&] { return view.pageCount() == 200 && view.isSettled(); })) {
            state.SkipWithError("the PDF never showed");
            return;
        }
        QScrollBar* bar = view.verticalScrollBar();
        // Over the first four pages, in steps of a wheel notch, down and up:
        // once to cache them, then timed frame by frame.
        const int end = view.pageRect(5).top() - view.pageRect(1).top() - view.viewport()->height();
        auto pass = [&](bool timed) {
            double slowest = 0;
            for (int dir : {1, -1})
                for (int step = 0; step <= end / 40; ++step) {
                    QElapsedTimer frame;
                    frame.start();
                    bar->setValue(dir > 0 ? step * 40 : end - step * 40);
                    view.viewport()->repaint();
                    slowest = std::max(slowest, msSince(frame));
                    if (!timed)
                        waitFor([&] { return view.isSettled(); });
                }
            return slowest;
        };
        pass(false);
        const double cachedSlowest = pass(true);

        // Jumps to pages nobody has seen: until the page's own image is
        // painted, and until every page on show (the next one peeks in) has its own.
        const PdfKey key = PdfPageRenderer::keyOf(pdf);
        double ownSlowest = 0;
        double ownSum = 0;
        double settledSum = 0;
        const int jumps = 10;
        for (int i = 0; i < jumps; ++i) {
            const int page = 40 + i * 15;
            QElapsedTimer timer;
            timer.start();
            view.jumpToPage(page);
            view.viewport()->repaint();
            const QSize pixels = view.pageRect(page).size() * view.viewport()->devicePixelRatioF();
            waitFor([&] { return !PdfPageRenderer::instance().cached(key, page - 1, pixels).isNull(); });
            view.viewport()->repaint();
            const double own = msSince(timer);
            waitFor([&] { return view.isSettled(); });
            view.viewport()->repaint();
            settledSum += msSince(timer);
            ownSlowest = std::max(ownSlowest, own);
            ownSum += own;
        }
        state.counters["cached_slowest_frame_ms"] = cachedSlowest;
        state.counters["uncached_first_paint_ms"] = ownSum / jumps;
        state.counters["uncached_slowest_ms"] = ownSlowest;
        state.counters["uncached_all_visible_ms"] = settledSum / jumps;
        state.counters["rss_before_MB"] = residentBefore;
        state.counters["rss_open_MB"] = residentMegabytes();
    }
}
BENCHMARK(BM_Scroll200Pages)->Unit(benchmark::kSecond)->Iterations(1);

// The 20-page document's PDF, made once.
const QByteArray& twentyPagePdf()
{
    static const QByteArray pdf = PdfRenderer(PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR)))
                                      .render(*makeDocument(QStringLiteral("d"), QStringLiteral("p"), 20, 4));
    return pdf;
}

// A PDF opened in Qt Pdf over its own copy of the bytes, and the pixels of
// its first page in a 600-px preview (553 px wide).
struct OpenedPdf {
    explicit OpenedPdf(const QByteArray& pdf) : bytes(pdf)
    {
        buffer.setBuffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
        const QSizeF points = document.pagePointSize(0);
        pixels = QSize(553, qRound(553 * points.height() / points.width()));
    }

    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
    QSize pixels;
};

// The top `rows` pixel rows of a page at the preview's size, as when it peeks into view.
QImage topRows(OpenedPdf& pdf, int page, int rows)
{
    QPdfDocumentRenderOptions options;
    options.setScaledSize(pdf.pixels);
    options.setScaledClipRect(QRect(0, 0, pdf.pixels.width(), rows));
    return pdf.document.render(page, QSize(pdf.pixels.width(), rows), options);
}

// For scale: what rasterising one page at the preview's size costs alone
// (a page of the 20-page document, 553 px wide as in a 600-px preview).
void BM_PageRasterAtPreviewSize(benchmark::State& state)
{
    OpenedPdf pdf(twentyPagePdf());
    int page = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pdf.document.render(page++ % pdf.document.pageCount(), pdf.pixels));
}
BENCHMARK(BM_PageRasterAtPreviewSize)->Unit(benchmark::kMillisecond);

// For scale: the top 60 pixel rows of a page alone, as when the next page
// peeks into view.
void BM_PageStripAtPreviewSize(benchmark::State& state)
{
    OpenedPdf pdf(twentyPagePdf());
    int page = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(topRows(pdf, page++ % pdf.document.pageCount(), 60));
}
BENCHMARK(BM_PageStripAtPreviewSize)->Unit(benchmark::kMillisecond);

// For scale: opening the 20-page PDF and reading its page sizes.
void BM_OpenPdf20Pages(benchmark::State& state)
{
    for (auto _ : state) {
        OpenedPdf pdf(twentyPagePdf());
        for (int i = 0; i < pdf.document.pageCount(); ++i)
            benchmark::DoNotOptimize(pdf.document.pagePointSize(i));
    }
}
BENCHMARK(BM_OpenPdf20Pages)->Unit(benchmark::kMillisecond);

// For scale: a PDF opened afresh and its first page rasterised, then the
// top 60 rows of the second (arg 1) or all of it (arg 0): the rasteriser
// loads the fonts and draws the glyphs of each new PDF anew.
void BM_FreshPdfFirstPages(benchmark::State& state)
{
    const bool strip = state.range(0) == 1;
    std::vector<QByteArray> pdfs;
    const PdfRenderer renderer(PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR)));
    for (int i = 0; i < 8; ++i) {
        auto document = makeDocument(QStringLiteral("d"), QStringLiteral("p"), 20, 4);
        pdfs.push_back(renderer.render(*document));
    }
    double firstMs = 0;
    double secondMs = 0;
    int at = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        OpenedPdf pdf(pdfs[std::size_t(at++ % pdfs.size())]);
        benchmark::DoNotOptimize(pdf.document.render(0, pdf.pixels));
        firstMs += msSince(timer);
        timer.restart();
        benchmark::DoNotOptimize(strip ? topRows(pdf, 1, 60) : pdf.document.render(1, pdf.pixels));
        secondMs += msSince(timer);
    }
    state.counters["first_page_ms"] = firstMs / double(state.iterations());
    state.counters["second_page_ms"] = secondMs / double(state.iterations());
}
BENCHMARK(BM_FreshPdfFirstPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// For scale: a page of a PDF made here drawn straight from its document's
// layout at the preview's size, in a document of 20 or 200 pages.
void BM_PagePaintedFromLayout(benchmark::State& state)
{
    const PdfRenderer renderer(PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR)));
    const auto document = makeDocument(QStringLiteral("d"), QStringLiteral("p"), int(state.range(0)), 4);
    const QSize pixels(553, 782);
    std::size_t page = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.paintPage(*document, page++ % document->pages().size(), pixels));
}
BENCHMARK(BM_PagePaintedFromLayout)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);


} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
