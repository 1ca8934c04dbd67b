/*
 * Renders documents through the background path and holds the outcome against a render on the
 * calling thread: same text, same exception types, several at once. Two tests also run the event
 * loop beside a render, one to see that it keeps turning and one to see that a quit waits for the
 * result. The last test loads the font set from disk, whole and with one face missing. PDFs are
 * compared by extracted text and page count, not by their bytes.
 */
#include "task_runner.h"
#include "pdf_probe.h"
#include "render_fixture.h"

#include "core/state/app_exception.h"
#include "core/async/async.h"
#include "features/document/render/pdf_renderer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillory;

namespace {

// Each entry is meant to fill one PDF page, so callers can check the page count against the number
// they asked for.
DocumentPtr longDocument(int pages)
{
    std::string json = R"({"id":"long","metadata":{"title":"Lungo"},"pages":[)";
    for (int i = 0; i < pages; ++i) {
        // The comma goes before every entry but the first. Layouts rotate by index, so 30 pages
        // hold ten of each of the three.
        json += std::string(i ? "," : "") + R"({"title":"P","layout":")" +
                (i % 3 == 0 ? "standard" : i % 3 == 1 ? "twoColumn" : "premium") +
                R"(","blocks":[{"type":"heading","text":"Sezione","level":1},{"type":"paragraph","text":"Testo di prova della pagina, con qualche parola in più per andare a capo più volte nel riquadro."},{"type":"table","columns":["Voce","Valore"],"rows":[["a","1"],["b","2"],["c","3"]]},{"type":"bullets","items":["uno","due","tre"]}]})";
    }
    return QuillDocument::fromJsonText(std::string_view(json + "]}"));
}

} // namespace

TEST(PdfRendererBackground, GivesTheSameDocumentAsARenderOnTheCallingThread)
{
    const DocumentPtr document = renderfixture::fixture("report_all_layouts.json");
    const QByteArray inBackground = rendertask::run(renderfixture::renderer().renderInBackground(document), 60000);
    const QByteArray here = renderfixture::renderer().render(*document);
    EXPECT_EQ(pdfprobe::plainText(inBackground), pdfprobe::plainText(here));
    EXPECT_EQ(pdfprobe::info(inBackground).pages, 4);
}

TEST(PdfRendererBackground, ALayoutFailureComesBackWithItsTypeAndPage)
{
    // The block is 2000 high, more than an A4 page can hold, and sits in the third entry; page
    // numbers in errors count from 1, hence 3 below.
    const auto document = renderfixture::withPages(
        R"([{"layout":"standard"},{"layout":"standard"},{"layout":"premium","blocks":[{"type":"image","height":2000}]}])");
    try {
        // The exception must cross from the worker with its own type: a failure flattened to a
        // base class would miss the catch below and fail the test.
        rendertask::run(renderfixture::renderer().renderInBackground(document), 60000);
        FAIL() << "no failure";
    } catch (const PdfLayoutException& e) {
        EXPECT_EQ(e.page(), 3);
        EXPECT_TRUE(e.toString().startsWith(QStringLiteral("La pagina 3 contiene")));
    }
}

TEST(PdfRendererBackground, AQuitDuringARenderLetsItAndItsAwaiterEndWhileTheApplicationIsWhole)
{
    // As the program's entry does.
    settleBackgroundWorkAtQuit();
    struct Outcome {
        bool rendered = false;
        bool applicationWhole = false;
    };
    // Everything the coroutine needs comes in as parameters, which are kept in its frame. The
    // outcome is reached through a pointer, so it has to outlive the job.
    auto job = [](PdfRenderer renderer, DocumentPtr document, Outcome* out) -> Task<> {
        const QByteArray pdf = co_await renderer.renderInBackground(std::move(document));
        out->rendered = pdfprobe::info(pdf).pages == 30;
        // Read at the moment the awaiter resumes, since the application object could be gone by
        // the time a later check looked.
        out->applicationWhole = QCoreApplication::instance() && !QCoreApplication::closingDown();
    };
    Outcome outcome;
    spawn(job(renderfixture::renderer(), longDocument(30), &outcome), [](std::exception_ptr e) {
        ADD_FAILURE() << errorText(e).toStdString();
    });
    // The user quits while the render runs.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    // The zero timer fires once the loop turns, long before 30 pages are done. No events are
    // processed after this call, so both flags must be set when it returns.
    QCoreApplication::exec();
    EXPECT_TRUE(outcome.rendered) << "the render ended before the event loop did, and its result was taken";
    EXPECT_TRUE(outcome.applicationWhole);
    EXPECT_EQ(backgroundPool()->activeThreadCount(), 0);
}

TEST(PdfRendererBackground, TheEventLoopKeepsTurningDuringALongRender)
{
    int ticks = 0;
    // Stays at -1 if the task never gets past its await, which fails the final comparison.
    int ticksAtEnd = -1;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    // The captures live in this lambda object, not in the coroutine frame, so it is kept in a
    // named variable until the task has ended.
    auto task = [&]() -> QCoro::Task<QByteArray> {
        QByteArray pdf = co_await renderfixture::renderer().renderInBackground(longDocument(60));
        // Taken right at the resume, so ticks that arrive after the render do not count.
        ticksAtEnd = ticks;
        co_return pdf;
    };
    const QByteArray pdf = rendertask::run(task(), 120000);
    EXPECT_EQ(pdfprobe::info(pdf).pages, 60);
    // The timer fired while the worker rendered: the loop was never blocked.
    EXPECT_GT(ticksAtEnd, 5);
}

TEST(PdfRendererBackground, SeveralRendersRunAtOnceOnSharedFonts)
{
    const DocumentPtr a = renderfixture::fixture("report_all_layouts.json");
    const DocumentPtr b = renderfixture::fixture("photo_pages.json");
    const PdfRenderer renderer = renderfixture::renderer();
    // Sized once and never grown, because the tasks write through pointers to its elements.
    std::vector<std::optional<QByteArray>> results(6);
    int done = 0;
    std::vector<QCoro::Task<void>> running;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // The lambda is a temporary that is gone after this statement; captures would dangle while
        // the coroutine waits, so it takes parameters instead.
        running.push_back([](PdfRenderer r, DocumentPtr d, std::optional<QByteArray>* out, int* count) -> QCoro::Task<void> {
            *out = co_await r.renderInBackground(d);
            ++*count;
        }(renderer, i % 2 ? b : a, &results[i], &done));
    }
    ASSERT_TRUE(rendertask::waitUntil([&] { return done == int(results.size()); }, 120000));
    const QString textA = pdfprobe::plainText(*results[0]);
    const QString textB = pdfprobe::plainText(*results[1]);
    // Results 0 and 1 are the references; even entries rendered the first document, odd ones the
    // second.
    for (std::size_t i = 2; i < results.size(); ++i)
        EXPECT_EQ(pdfprobe::plainText(*results[i]), i % 2 ? textB : textA);
}

TEST(PdfRendererFailures, DamagedImagesEmptyDocumentsAndBadFontsFailClearly)
{
    // An image block whose bytes are no image: a clear failure naming the page.
    const auto damaged = renderfixture::withPages(
        R"([{"layout":"standard"},{"layout":"standard","blocks":[{"type":"image","data":"aGVsbG8gd29ybGQ=","caption":"rotta"}]}])");
    try {
        renderfixture::renderer().render(*damaged);
        // Records the failure without leaving the test, so the remaining cases still run.
        ADD_FAILURE() << "rendered a damaged image";
    } catch (const PdfImageException& e) {
        EXPECT_EQ(e.page(), 2);
        EXPECT_TRUE(e.message().contains(QStringLiteral("pagina 2")));
    }
    // The same failure comes back from the worker with its type.
    EXPECT_THROW(rendertask::run(renderfixture::renderer().renderInBackground(damaged), 60000), PdfImageException);

    // A document without pages cannot be written as a PDF.
    const auto empty = renderfixture::withPages("[]");
    EXPECT_THROW(renderfixture::renderer().render(*empty), AppException);

    // A font set whose bytes are no font is an installation fault, not retried.
    PdfFontSet broken = renderfixture::fonts();
    // Just one face is spoiled, so the error has to name that file and no other.
    broken.medium = QByteArray("not a font");
    try {
        PdfRenderer(broken).render(*renderfixture::fixture("memo_without_brand.json"));
        ADD_FAILURE() << "rendered with a broken font";
    } catch (const AssetReadError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Inter-Medium.ttf")));
    }
    // Nobody awaits the task here, so the exception must come out of the call itself.
    EXPECT_THROW((void)PdfRenderer(renderfixture::fonts()).renderInBackground(nullptr), StateError);
}

TEST(PdfFontSetLoad, ReadsTheFourFacesAndNamesAMissingOne)
{
    const PdfFontSet fonts = PdfFontSet::load(QStringLiteral(QUILLORY_TEST_DATA_DIR));
    for (const QByteArray* face : {&fonts.regular, &fonts.medium, &fonts.semiBold, &fonts.bold})
        EXPECT_GT(face->size(), 10000);
    EXPECT_NE(fonts.regular, fonts.bold);

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("assets/fonts")));
    // Three of the four faces are copied; the folder was made first because QFile::copy does not
    // create directories.
    for (const char* name : {"Inter-Regular.ttf", "Inter-SemiBold.ttf", "Inter-Bold.ttf"})
        ASSERT_TRUE(QFile::copy(PdfFontSet::fontPath(QStringLiteral(QUILLORY_TEST_DATA_DIR), QString::fromLatin1(name)),
                                PdfFontSet::fontPath(root.path(), QString::fromLatin1(name))));
    try {
        PdfFontSet::load(root.path());
        FAIL() << "loaded without the medium face";
    } catch (const AssetReadError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("assets/fonts/Inter-Medium.ttf")));
    }
}
