// links: q_ui
// Resident memory with ten 600-dpi colour scans (4960 × 7016 pixels each,
// 139 MB apiece decoded whole) in one document: rendering its PDF, painting
// its pages as pictures, and the editor showing all ten. Reported as the
// growth of the resident set over the document alone and as the peak
// during the step (megabytes); the time is the step's.
#include "core/async/async.h"
#include "core/async/scheduler.h"
#include "core/theme/app_theme.h"
#include "core/json/json.h"
#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_font_set.h"
#include "features/document/render/pdf_renderer.h"
#include "l10n/app_localizations.h"
#include "support/scan_picture.h"
#include "ui/document/image_editor.h"
#include "offscreen_bench_main.h"

#include <QApplication>
#include <QFile>
#include <QThreadPool>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

using namespace quillory;

// A line of /proc/self/status in megabytes.
double statusMb(const char* key)
{
    // The key must carry its colon: for a line "VmRSS:  204800 kB", cutting "VmRSS:" and trimming
    // leaves "204800 kB", whose first word divided by 1024 gives 200 MB. Without the colon the
    // number would not parse and the result would be 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Files under /proc report a size of 0, so the whole text is read at once and then split.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    // A key that is not found gives 0, the same as a file that cannot be opened.
    return 0;
}

// Starts a new peak at the resident set of now.
void resetPeak()
{
    // Writing 5 here makes the kernel set VmHWM back to the current resident set. If the file
    // cannot be opened nothing is reset, and peak_mb then still holds the highest point of the
    // whole process so far.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

const PdfFontSet& fonts()
{
    static const PdfFontSet set = PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR));
    return set;
}

// Ten pages, each one scan of its own at 300 pt.
DocumentPtr tenScans()
{
    static const DocumentPtr document = [] {
        Json pages = Json::array();
        for (int i = 0; i < 10; ++i) {
            // Hues run from 0 to 324 in steps of 36, so no two scans have the same bytes and none
            // can stand in for another.
            const QByteArray scan = testing::ScanPicture::jpeg(QColor::fromHsv(i * 36, 200, 220));
            pages.push_back({{"title", "Allegato " + std::to_string(i + 1)},
                             {"layout", "standard"},
                             {"blocks", Json::array({{{"type", "image"},
                                                      {"data", scan.toBase64().toStdString()},
                                                      {"height", 300},
                                                      {"caption", "Scansione " + std::to_string(i + 1)}}})}});
        }
        return QuillDocument::fromJson(Json{{"id", "scans"}, {"metadata", {{"title", "Allegati"}}}, {"pages", pages}});
    }();
    return document;
}

// Brackets one measured step: start() before the timing loop, report() after it, while what the
// step produced is still alive.
struct Step {
    double before = 0;
    void start()
    {
        // The document and the fonts are built on first use, so they are called for here:
        // otherwise their memory would count as growth of whichever benchmark runs first.
        tenScans();
        fonts();
        before = statusMb("VmRSS:");
        // Comes last, so that the peak of building the scans is forgotten.
        resetPeak();
    }
    void report(benchmark::State& state) const
    {
        state.counters["grown_mb"] = statusMb("VmRSS:") - before;
        state.counters["peak_mb"] = statusMb("VmHWM:") - before;
    }
};

void BM_RenderThePdf(benchmark::State& state)
{
    Step step;
    step.start();
    // Declared outside the loop so that the finished PDF still counts in grown_mb.
    QByteArray pdf;
    for (auto _ : state)
        pdf = PdfRenderer(fonts()).render(*tenScans());
    step.report(state);
    state.counters["pdf_mb"] = pdf.size() / 1048576.0;
}
BENCHMARK(BM_RenderThePdf)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PaintThePagesAsPictures(benchmark::State& state)
{
    Step step;
    step.start();
    for (auto _ : state)
        for (int page = 0; page < 10; ++page)
            benchmark::DoNotOptimize(PdfRenderer(fonts()).paintPage(*tenScans(), std::size_t(page), QSize(794, 1123)));
    step.report(state);
}
BENCHMARK(BM_PaintThePagesAsPictures)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TheEditorShowsTenScans(benchmark::State& state)
{
    Step step;
    step.start();
    // Declared before the window, so it outlives the editors that hold its address.
    FakeScheduler scheduler;
    const auto l10n = lookupAppLocalizations(QStringLiteral("it"));
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    std::vector<ImageEditor*> editors;
    for (auto _ : state) {
        for (const auto& page : tenScans()->pages()) {
            auto* editor = new ImageEditor(EditorContext{&scheduler, l10n});
            // The layout makes the window the editor's parent, which deletes it; the vector only
            // borrows the pointers.
            column->addWidget(editor);
            editor->showBlock(page->blocks().front(), [](const BlockEditor::Change&) {});
            editors.push_back(editor);
        }
        window.show();
        // Keeps the event loop turning until no editor is decoding, so the repaint below draws
        // with decoding finished.
        while (std::any_of(editors.begin(), editors.end(), [](ImageEditor* e) { return e->decoding(); }))
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        window.repaint();
    }
    step.report(state);
    // Reads 10 when every scan was decoded; a lower number means the memory figures cover fewer
    // pictures.
    state.counters["shown"] = double(std::count_if(editors.begin(), editors.end(), [](ImageEditor* e) { return !e->decoded().isNull(); }));
}
// One iteration only: another would add ten more editors to the same window.
BENCHMARK(BM_TheEditorShowsTenScans)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

QUILLORY_OFFSCREEN_WIDGET_BENCHMARK_MAIN()
