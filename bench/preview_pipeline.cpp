// links: q_workspace
//
// The live preview of a 20-page document: from an edit to the updated
// preview PDF through the real providers (the 300 ms quiet time skipped on a
// fake clock), the page image of one A4 page at 96 dpi, and the resident
// memory before and after 200 renders of the same document in a row.
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_renderer.h"
#include "features/document/render/render_providers.h"
#include "features/workspace/active_document_provider.h"
#include "features/workspace/rendered_pdf.h"
#include "features/workspace/snapshot_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>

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

template<typename Condition>
void spinUntil(Condition condition)
{
    QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void BM_EditToPreviewPdf20Pages(benchmark::State& state)
{
    FakeScheduler clock;
    ProviderContainer c({.overrides = {activeDocumentProvider.overrideWith([](Ref& ref) { return ref.watch(activeSource); }),
                                       assetRootProvider.overrideWithValue(QStringLiteral(QUILLORY_TEST_DATA_DIR))},
                         .scheduler = &clock});
    Subscription preview = c.listen(renderedPdfProvider, [](const auto*, const auto&) {});
    auto shownVersion = [&] {
        const AsyncValue<RenderedPdfPtr> value = c.read(renderedPdfProvider);
        const RenderedPdfPtr* shown = value.valueOrNull();
        return shown && *shown ? (*shown)->version : -1;
    };
    c.notifier(activeSource)->set(document(20, 0));
    spinUntil([&] { return shownVersion() >= 0; });
    int edit = 1;
    for (auto _ : state) {
        const int before = shownVersion();
        c.notifier(activeSource)->set(document(20, edit++));
        clock.advance(RenderedPdfNotifier::kQuietTimeMs); // the quiet time is not measured
        spinUntil([&] { return shownVersion() > before; });
    }
}
BENCHMARK(BM_EditToPreviewPdf20Pages)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_PageImageA4At96Dpi(benchmark::State& state)
{
    const PdfFontSet fonts = PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR));
    const DocumentPtr onePage = document(1, 0);
    const QByteArray pdf = PdfRenderer(fonts).render(*onePage);
    for (auto _ : state)
        benchmark::DoNotOptimize(rasterizePdfPage(pdf, 0));
}
BENCHMARK(BM_PageImageA4At96Dpi)->Unit(benchmark::kMillisecond);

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
