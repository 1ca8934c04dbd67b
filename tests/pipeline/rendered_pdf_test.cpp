/*
 * Checks the live PDF preview: when it renders, what it shows meanwhile, and how it fails. Most
 * tests put a document into a source that replaces the workspace's active document, move a fake
 * clock, and compare the recorded renders and statuses. The render is a fake that turns the text
 * of the first block into bytes, so the bytes tell which version was rendered. Two tests use the
 * real thing instead: one renders a real PDF and opens it, the other reads the real fonts in a
 * background worker.
 */
#include "core/async/async.h"
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/document/model/quill_document.h"
#include "features/document/render/pdf_layout_exception.h"
#include "features/document/render/render_providers.h"
#include "features/workspace/active_document_provider.h"
#include "features/workspace/review/document_review_providers.h"
#include "features/workspace/viewer/rendered_pdf.h"

#include "support/await_task.h"
#include "support/held_pool.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPdfDocument>
#include <gtest/gtest.h>

#include <vector>

namespace quillory {
namespace {

// Stands in for the workspace: the test sets the active document directly.
class ActiveDocumentSource : public Notifier<DocumentPtr> {
public:
    // Null means no document is active until a test calls set.
    DocumentPtr build(Ref&) override { return nullptr; }
    void set(DocumentPtr document) { setState(std::move(document)); }
};
const NotifierProvider<ActiveDocumentSource> activeSource;

// Builds a document of one page with one paragraph. The microsecond goes into updatedAt, padded to
// six digits, so 1 gives ".000001Z". The same id with another microsecond is a later version of
// the same document, while another id is another document. Keep it below 1000000: the padding
// widens a short number but does not cut a long one.
DocumentPtr documentNamed(const QString& id, const QString& text, int microsecond = 0)
{
    Json doc = Json::object();
    doc["id"] = id.toStdString();
    doc["metadata"] = Json::parse(R"({"title":"T","createdAt":"2026-01-01T00:00:00.000Z"})");
    doc["metadata"]["updatedAt"] =
        QStringLiteral("2026-01-01T00:00:00.%1Z").arg(microsecond, 6, 10, QLatin1Char('0')).toStdString();
    Json block = Json::parse(R"({"id":"b1","type":"paragraph"})");
    block["text"] = text.toStdString();
    Json page = Json::parse(R"({"id":"p1","title":"Uno","layout":"standard"})");
    page["blocks"] = Json::array({block});
    doc["pages"] = Json::array({page});
    return QuillDocument::fromJson(doc);
}

// Numbers its reviews by call, so a test can tell a kept review from a new one: a second call
// would give "r2". It also keeps the PDF it was handed, or empty bytes if there was none.
class CountingReviewer final : public DocumentReviewer {
public:
    int calls = 0;
    Task<DocumentReview> reviewDocument(DocumentPtr, std::optional<QByteArray> pdf) override
    {
        ++calls;
        lastPdf = pdf.value_or(QByteArray());
        DocumentReview review;
        review.revision = QStringLiteral("r%1").arg(calls);
        co_return review;
    }
    QByteArray lastPdf;
};

// A container whose renders are recorded and answer at once, and whose time
// moves only when the test says so. Texts starting with "overflow" fail the
// way a page that does not fit fails.
struct PreviewFixture {
    // The order of these members matters. The container holds a pointer to the clock and its
    // overrides use renders and reviewer, so those come first and are destroyed last. In the same
    // way statuses comes before the subscription that writes to it.
    FakeScheduler clock;
    std::vector<DocumentPtr> renders;
    std::shared_ptr<CountingReviewer> reviewer = std::make_shared<CountingReviewer>();
    ProviderContainer c{{.overrides = {
                             activeDocumentProvider.overrideWith([](Ref& ref) { return ref.watch(activeSource); }),
                             pdfRenderProvider.overrideWith([this](Ref&) -> RenderFunction {
                                 return [this](DocumentPtr document) -> Task<QByteArray> {
                                     // Recorded before the text is looked at, so a render that
                                     // fails is counted too. The retry test depends on this.
                                     renders.push_back(document);
                                     const QString text = document->pages().at(0)->blocks().at(0)->plainText();
                                     if (text.startsWith(QLatin1String("overflow")))
                                         throw PdfLayoutException(1);
                                     co_return ("pdf of " + text).toUtf8();
                                 };
                             }),
                             documentReviewerProvider.overrideWith(
                                 [this](Ref&) -> std::shared_ptr<DocumentReviewer> { return reviewer; }),
                         },
                         .scheduler = &clock}};
    std::vector<PreviewStatus> statuses;
    Subscription watch = c.listen(renderedPdfProvider, [this](const AsyncValue<RenderedPdfPtr>*,
                                                              const AsyncValue<RenderedPdfPtr>& next) {
        const PreviewStatus status = RenderedPdfView::status(next);
        // Keeps changes of status and not each notification: two updates in a row that are both
        // upToDate leave one entry.
        if (statuses.empty() || statuses.back() != status)
            statuses.push_back(status);
    });

    void open(DocumentPtr document) { c.notifier(activeSource)->set(std::move(document)); }
    AsyncValue<RenderedPdfPtr> value() { return c.read(renderedPdfProvider); }
    PreviewStatus status() { return RenderedPdfView::status(value()); }
    RenderedPdfPtr pagesOf(const QString& id) { return RenderedPdfView::pagesOf(value(), id); }
};

TEST(LivePreview, NoActiveDocumentIsUpToDateWithNothingToShow)
{
    PreviewFixture f;
    // Runs whatever is already due, so a render wrongly planned for no document would show up in
    // the count below.
    f.clock.runDue();
    EXPECT_EQ(f.status(), PreviewStatus::upToDate);
    EXPECT_FALSE(f.pagesOf(QStringLiteral("d1")));
    EXPECT_TRUE(f.renders.empty());
}

TEST(LivePreview, ABurstOfEditsRendersOnceAfterTheQuietTimeAndAnotherDocumentAtOnce)
{
    PreviewFixture f;
    f.open(documentNamed("d1", "uno"));
    ASSERT_EQ(f.renders.size(), 1u); // the first document of the preview: no wait
    const RenderedPdfPtr first = f.pagesOf("d1");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bytes, "pdf of uno");

    // Three edits 100 ms apart.
    f.open(documentNamed("d1", "due", 1));
    // Each edit starts the quiet time of 300 ms again. The edits fall at 0, 100 and 200 ms, so the
    // render is due at 500 and not at 300.
    f.clock.advance(100);
    f.open(documentNamed("d1", "tre", 2));
    f.clock.advance(100);
    const DocumentPtr last = documentNamed("d1", "quattro", 3);
    f.open(last);
    // This brings the clock to 499 ms, one short of the render; the single millisecond further
    // down sets it off.
    f.clock.advance(299);
    EXPECT_EQ(f.renders.size(), 1u);
    EXPECT_EQ(f.status(), PreviewStatus::rendering);
    EXPECT_EQ(f.pagesOf("d1"), first); // the last good render stays on screen
    f.clock.advance(1);
    ASSERT_EQ(f.renders.size(), 2u);
    // Compares pointers: the very object opened last was rendered, and the two versions before it
    // were skipped.
    EXPECT_EQ(f.renders.back(), last);
    const RenderedPdfPtr second = f.pagesOf("d1");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bytes, "pdf of quattro");
    EXPECT_GT(second->version, first->version);

    // No clock is moved here: a change of document does not wait for the quiet time.
    f.open(documentNamed("d2", "altro"));
    EXPECT_EQ(f.renders.size(), 3u);
    ASSERT_TRUE(f.pagesOf("d2"));
    // Versions go on rising from one document to the next, so a larger number means a newer render
    // even when the id differs.
    EXPECT_GT(f.pagesOf("d2")->version, second->version);
    EXPECT_FALSE(f.pagesOf("d1"));

    // The one rendering entry comes from the burst. The first render of d1 and that of d2 finish
    // within open, so the listener sees no rendering status for them.
    const std::vector<PreviewStatus> expected = {PreviewStatus::upToDate, PreviewStatus::rendering,
                                                 PreviewStatus::upToDate};
    EXPECT_EQ(f.statuses, expected);
}

TEST(LivePreview, AFailingRenderKeepsTheGoodOneUntilTheRetriesAreSpent)
{
    PreviewFixture f;
    f.open(documentNamed("d1", "buono"));
    const RenderedPdfPtr good = f.pagesOf("d1");
    ASSERT_TRUE(good);

    f.open(documentNamed("d1", "overflow", 1));
    // Ends the quiet time, so the second render runs and fails.
    f.clock.advance(300);
    const std::size_t rendersAfterFailure = f.renders.size();
    EXPECT_EQ(rendersAfterFailure, 2u);
    // A retry is pending: the preview still reads as rendering, and shows the good render.
    EXPECT_EQ(f.status(), PreviewStatus::rendering);
    EXPECT_EQ(f.pagesOf("d1"), good);

    // Steps a second at a time until no timer is left, which is when the retries are spent. The
    // limit of 200 rounds keeps the test from hanging if they never stopped.
    for (int i = 0; i < 200 && f.clock.pendingCount() > 0; ++i) {
        f.clock.advance(1000);
    }
    EXPECT_EQ(f.status(), PreviewStatus::outdated);
    EXPECT_EQ(f.pagesOf("d1"), good);
    // Every one of the ten retries rendered again, and then it stopped.
    EXPECT_EQ(f.renders.size(), rendersAfterFailure + 10);
    // The outdated value carries both the error and the good pages, so the preview can show one
    // beside the other.
    EXPECT_EQ(f.value().errorText(), PdfLayoutException(1).toString());

    // Another document whose first render fails has nothing to show.
    f.open(documentNamed("d2", "overflow"));
    // The good render of d1 must not be passed off as pages of d2.
    EXPECT_FALSE(f.pagesOf("d2"));
}

TEST(LivePreview, TheReviewOfTheShownVersionSharesItsRender)
{
    PreviewFixture f;
    const DocumentPtr doc = documentNamed("d1", "uno");
    f.open(doc);
    ASSERT_EQ(f.renders.size(), 1u);

    // The review needs the PDF of this version, and the preview has just made it. The reviewer
    // gets those bytes, and the render count below stays at one.
    const DocumentReview review = testing::awaitTask(f.c.future(documentReviewProvider(doc)));
    EXPECT_EQ(review.revision, "r1");
    EXPECT_EQ(f.reviewer->lastPdf, "pdf of uno");
    EXPECT_EQ(f.renders.size(), 1u);

    // Unchanged document: the finished review is kept while someone listens.
    Subscription keep = f.c.listen(documentReviewProvider(doc), [](const auto*, const auto&) {});
    // Asking again gives "r1" and leaves calls at 1, so the review was not run a second time.
    EXPECT_EQ(testing::awaitTask(f.c.future(documentReviewProvider(doc))).revision, "r1");
    EXPECT_EQ(f.reviewer->calls, 1);
}

TEST(LivePreview, WithoutAReviewingServiceTheReviewFailsWithItsText)
{
    FakeScheduler clock;
    // The render is replaced by one that works, so the failure can only come from the missing
    // reviewer. documentReviewerProvider is left as it is.
    ProviderContainer c({.overrides = {pdfRenderProvider.overrideWith([](Ref&) -> RenderFunction {
                             return [](DocumentPtr) -> Task<QByteArray> { co_return QByteArray("pdf"); };
                         })},
                         .scheduler = &clock});
    try {
        testing::awaitTask(c.future(documentReviewProvider(documentNamed("d1", "uno"))));
        FAIL() << "the review passed without a reviewer";
    } catch (const DocumentReviewFailure& e) {
        // The whole sentence is compared, since it is what the user reads: a change of wording has
        // to be made here as well.
        EXPECT_EQ(e.message(), QStringLiteral("Collega il server per verificare il documento prima dell’esportazione."));
    }
}

TEST(LivePreview, RealRenderGivesAPdfOfTheActiveDocument)
{
    // No fake scheduler and no fake render: the quiet time and the worker run in real time, hence
    // the long wait below.
    ProviderContainer c({.overrides = {
                             activeDocumentProvider.overrideWith([](Ref& ref) { return ref.watch(activeSource); }),
                             assetRootProvider.overrideWithValue(QStringLiteral(QUILLORY_TEST_DATA_DIR)),
                         }});
    Subscription watch = c.listen(renderedPdfProvider, [](const auto*, const auto&) {});
    c.notifier(activeSource)->set(documentNamed("d1", "Contratto di locazione"));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return RenderedPdfView::status(c.read(renderedPdfProvider)) != PreviewStatus::rendering; }, 60000));
    // The wait ends on any status but rendering, a failed one included, so the status is checked
    // again and the error text is printed if it is wrong.
    ASSERT_EQ(RenderedPdfView::status(c.read(renderedPdfProvider)), PreviewStatus::upToDate)
        << c.read(renderedPdfProvider).errorText().toStdString();
    const RenderedPdfPtr shown = RenderedPdfView::pagesOf(c.read(renderedPdfProvider), "d1");
    ASSERT_TRUE(shown);
    // The PDF reader reads from this buffer, so the buffer is declared first and outlives it.
    QBuffer buffer;
    buffer.setData(shown->bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    EXPECT_EQ(pdf.status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(pdf.pageCount(), 1);
}

// The faces are read by a worker. A container that goes meanwhile tells
// whoever waits for them at once, and the faces read late land nowhere.
TEST(PdfFonts, AContainerGoneWhileItsFontsAreReadCancelsTheWaitAndTakesNothingLate)
{
    // Every worker held until the gate opens: the read is still queued when
    // the container goes.
    auto held = std::make_unique<testing::HeldPool>(backgroundPool());

    // Two flags, since a wait that is still going on leaves both false. They are shared because
    // the coroutine may outlive the block that starts it.
    struct Outcome {
        bool cancelled = false;
        bool landed = false;
    };
    auto outcome = std::make_shared<Outcome>();
    // Captures nothing: the task and the outcome come in as parameters, which are kept in the
    // coroutine's own frame. A capture would live in the lambda object instead.
    auto waitForFonts = [](Task<std::shared_ptr<const PdfFontSet>> fonts, std::shared_ptr<Outcome> out) -> Task<> {
        try {
            co_await std::move(fonts);
            out->landed = true;
        } catch (const Cancelled&) {
            out->cancelled = true;
        }
    };
    {
        // The container lives just for this block, and its end is the event under test.
        ProviderContainer c({.overrides = {assetRootProvider.overrideWithValue(QStringLiteral(QUILLORY_TEST_DATA_DIR))}});
        EXPECT_TRUE(c.read(pdfFontsProvider).isLoading());
        Task<std::shared_ptr<const PdfFontSet>> fonts = c.future(pdfFontsProvider);
        spawn(waitForFonts(std::move(fonts), outcome), {});
    }
    // Checked while the workers are still held, so the cancellation comes from the container going
    // and not from the read coming to an end.
    EXPECT_TRUE(outcome->cancelled);
    held.reset();
    // Gives a result posted back to this thread its chance to arrive; without it the check below
    // would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome->landed);

    // A container that stays gets them.
    ProviderContainer kept({.overrides = {assetRootProvider.overrideWithValue(QStringLiteral(QUILLORY_TEST_DATA_DIR))}});
    // This works only after the gate was opened above, as the read needs a free worker.
    const std::shared_ptr<const PdfFontSet> faces = testing::awaitTask(kept.future(pdfFontsProvider));
    ASSERT_TRUE(faces);
    EXPECT_FALSE(faces->regular.isEmpty());
    EXPECT_FALSE(faces->bold.isEmpty());
}

} // namespace
} // namespace quillory
