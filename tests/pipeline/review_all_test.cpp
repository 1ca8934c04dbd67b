/*
 * Checks which document versions get reviewed, when a finished review is used again, and how an
 * export depends on its review. A fixture holds a workspace in memory with fake renders, reviews
 * and save dialog, and counts the renders and reviews. Tests listen to a provider, change the
 * workspace, run the fake clock's due work and compare the counts. Providers work here while
 * something listens, so the subscriptions must stay in scope as long as a test relies on them.
 */
#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/document/render/render_providers.h"
#include "features/document/service/document_service.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/review/document_review_providers.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/document/export/pdf_export.h"
#include "features/workspace/workspace_notifier.h"
#include "storage/workspace_builders.h"
#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace quillory {
namespace {

// Keeps the documents in the order they were reviewed and numbers the revisions the same way, so
// "r5" is the fifth review of all, whichever document it was for.
class RecordingReviewer final : public DocumentReviewer {
public:
    std::vector<DocumentPtr> reviewed;
    bool holdBack = false;
    Task<DocumentReview> reviewDocument(DocumentPtr document, std::optional<QByteArray>) override
    {
        reviewed.push_back(document);
        DocumentReview review;
        review.revision = QStringLiteral("r%1").arg(reviewed.size());
        review.complete = true;
        review.pdfComplete = true;
        // The review is still complete, but it names a fault in the PDF, and that is enough for an
        // export to be refused.
        if (holdBack)
            review.pdfIssues = {QStringLiteral("Il margine destro taglia il testo.")};
        co_return review;
    }
};

class AnsweringDialog final : public SaveFileDialog {
public:
    // Read when the dialog is asked, so a test sets it before it exports.
    QString path;
    Task<std::optional<QString>> askSavePath(QString) override { co_return path; }
};

// The workspace of five documents in memory, its open thread on "b" and
// another on "c", with every render and review counted.
struct ReviewFixture {
    // Declared before the container, which points to the clock and whose overrides read the
    // members above it; they must be destroyed after it.
    FakeScheduler clock;
    int renders = 0;
    std::shared_ptr<RecordingReviewer> reviewer = std::make_shared<RecordingReviewer>();
    std::shared_ptr<AnsweringDialog> dialog = std::make_shared<AnsweringDialog>();
    ProviderContainer c{{.overrides = {
                             localStoreProvider.overrideWithValue(nullptr),
                             firstRunWorkspaceProvider.overrideWithValue(sample()),
                             pdfRenderProvider.overrideWith([this](Ref&) -> RenderFunction {
                                 // Every document gets the same bytes, so here the count tells
                                 // whether something was rendered, not the content.
                                 return [this](DocumentPtr) -> Task<QByteArray> {
                                     ++renders;
                                     co_return QByteArray("%PDF-1.4 fake");
                                 };
                             }),
                             documentReviewerProvider.overrideWith(
                                 [this](Ref&) -> std::shared_ptr<DocumentReviewer> { return reviewer; }),
                             saveFileDialogProvider.overrideWith(
                                 [this](Ref&) -> std::shared_ptr<SaveFileDialog> { return dialog; }),
                         },
                         .scheduler = &clock}};

    // Static, as it is called while the container member is being initialised and needs nothing
    // from the fixture.
    static StoredWorkspacePtr sample()
    {
        auto w = std::make_shared<StoredWorkspace>();
        w->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
        for (const char* id : {"a", "b", "c", "d", "e"})
            w->documents.append({QString::fromLatin1(id), testing::makeDocument(QString::fromLatin1(id), "p1", 1)});
        w->threads = {{QStringLiteral("tb"), testing::makeThread(QStringLiteral("tb"), QStringLiteral("p1"), QStringLiteral("B"), QStringLiteral("b"))},
                      {QStringLiteral("tc"), testing::makeThread(QStringLiteral("tc"), QStringLiteral("p1"), QStringLiteral("C"), QStringLiteral("c"))}};
        // Makes "b" the open document, the one a load reviews.
        w->activeThreadId = QStringLiteral("tb");
        return w;
    }

    // Documents without a review are absent from the map, so comparing the whole map also catches
    // a review nobody expected.
    std::map<QString, int> reviewsById() const
    {
        std::map<QString, int> counts;
        for (const DocumentPtr& d : reviewer->reviewed)
            ++counts[d->id()];
        return counts;
    }
    DocumentPtr doc(const QString& id) { return c.read(workspaceProvider)->documents().value(id); }
    WorkspaceNotifier& workspace() { return *c.notifier(workspaceProvider); }
    int edits = 0;
    void edit(const QString& id)
    {
        // The counter gives each edit a title of its own ("Titolo 1", "Titolo 2"), so no edit
        // leaves the document as it was.
        workspace().apply({UpdateMetadata{.title = QStringLiteral("Titolo %1").arg(++edits)}}, id,
                          QStringLiteral("modifica"));
    }
};

TEST(ReviewAllDocuments, ALoadReviewsOnlyTheOpenDocumentThenWhatChangesOrIsOpened)
{
    ReviewFixture f;
    // Turns on the reviewing of all documents for as long as the test runs.
    Subscription shell = f.c.listen(reviewAllDocumentsProvider, [](const auto*, const auto&) {});
    f.clock.runDue();
    EXPECT_EQ(f.reviewsById(), (std::map<QString, int>{{"b", 1}})) << "a load is not a change";
    EXPECT_EQ(f.renders, 1);

    // Each step and the reviews counted after it.
    const struct {
        // The steps run on one fixture and the counts add up, so a step cannot be moved or left
        // out without changing those after it. Undo and redo bring back versions of "b" that were
        // reviewed before, which is why they add nothing.
        const char* what;
        std::function<void(ReviewFixture&)> step;
        std::map<QString, int> reviews;
    } steps[] = {
        {"another document changed", [](ReviewFixture& f) { f.edit(QStringLiteral("a")); }, {{"a", 1}, {"b", 1}}},
        {"another thread opened", [](ReviewFixture& f) { f.workspace().selectThread(QStringLiteral("tc")); },
         {{"a", 1}, {"b", 1}, {"c", 1}}},
        {"the first thread again", [](ReviewFixture& f) { f.workspace().selectThread(QStringLiteral("tb")); },
         {{"a", 1}, {"b", 1}, {"c", 1}}},
        {"the open document changed", [](ReviewFixture& f) { f.edit(QStringLiteral("b")); },
         {{"a", 1}, {"b", 2}, {"c", 1}}},
        {"its change undone", [](ReviewFixture& f) { f.workspace().undo(); }, {{"a", 1}, {"b", 2}, {"c", 1}}},
        {"and redone", [](ReviewFixture& f) { f.workspace().redo(); }, {{"a", 1}, {"b", 2}, {"c", 1}}},
        {"a changed document changed again", [](ReviewFixture& f) { f.edit(QStringLiteral("a")); },
         {{"a", 2}, {"b", 2}, {"c", 1}}},
    };
    for (const auto& s : steps) {
        s.step(f);
        f.clock.runDue();
        EXPECT_EQ(f.reviewsById(), s.reviews) << s.what;
    }
    // The versions are "b" as loaded, "a" edited, "c", "b" edited and "a" edited again: 2 + 2 + 1
    // = 5.
    EXPECT_EQ(f.c.read(finishedReviewsProvider)->size(), 5u) << "one per version reviewed while it lives";

    // The listened review of a changed document is ready for the review strip.
    const AsyncValue<DocumentReview> ready = f.c.read(documentReviewProvider(f.doc("a")));
    ASSERT_TRUE(ready.hasValue());
    // Reviews ran in the order b, a, c, b, a, so the latest version of "a" has the fifth.
    EXPECT_EQ(ready.value().revision, "r5");
    // A document never shown nor changed was neither rendered nor reviewed.
    EXPECT_FALSE(f.c.exists(documentReviewProvider(f.doc("d"))));
    // One render for each review: undo, redo and going back to a thread rendered nothing either.
    EXPECT_EQ(f.renders, 5);
}

TEST(ReviewAllDocuments, AVersionShownAgainGetsItsFinishedReviewWithoutTheServiceUnlessTheServiceIsAnother)
{
    ReviewFixture f;
    // "d" has no thread and is not open, so it is reviewed here just because the test listens to
    // its review.
    const DocumentPtr d = f.doc("d");
    {
        // The review strip showing "d" a while, as a library's preview would.
        Subscription strip = f.c.listen(documentReviewProvider(d), [](const auto*, const auto&) {});
        f.clock.runDue();
    }
    // The strip is gone now. This runs what is due once nobody listens, before the document is
    // shown again.
    f.clock.runDue();
    ASSERT_EQ(f.reviewsById(), (std::map<QString, int>{{"d", 1}}));
    Subscription again = f.c.listen(documentReviewProvider(d), [](const auto*, const auto&) {});
    f.clock.runDue();
    const AsyncValue<DocumentReview> shown = f.c.read(documentReviewProvider(d));
    ASSERT_TRUE(shown.hasValue());
    EXPECT_EQ(shown.value().revision, "r1") << "the review it had";
    EXPECT_EQ(f.reviewsById(), (std::map<QString, int>{{"d", 1}}));

    // A new address or key is another reviewer: what it shows is its own review.
    auto other = std::make_shared<RecordingReviewer>();
    // The override reads this member each time it builds, so the new reviewer takes effect only
    // with the invalidate below.
    f.reviewer = other;
    f.c.invalidate(documentReviewerProvider);
    f.clock.runDue();
    // Nothing asks for a review here: the subscription still open is enough to have it run again
    // with the new reviewer.
    ASSERT_EQ(other->reviewed.size(), 1u);
    EXPECT_EQ(other->reviewed.front(), d);
}

TEST(ExportServiceProvider, ExportsTheCurrentDocumentWithItsOwnReviewAndTheSharedRender)
{
    ReviewFixture f;
    QTemporaryDir dir;
    // Given without an ending on purpose: the export adds ".pdf", as the written path below shows.
    f.dialog->path = dir.filePath(QStringLiteral("contratto"));
    const DocumentPtr a = f.doc("a");
    // Listening to the PDF of "a" renders it, as the preview would, and keeps it for the export.
    // The counts are taken after this, so they show what the export itself adds.
    Subscription preview = f.c.listen(documentPdfBytesProvider(a), [](const auto*, const auto&) {});
    const int rendersBefore = f.renders;
    const std::size_t reviewsBefore = f.reviewer->reviewed.size();

    const std::optional<QString> written =
        testing::awaitTask(f.c.read(exportServiceProvider)->exportDocument(a));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, dir.filePath(QStringLiteral("contratto.pdf")));
    QFile file(*written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("%PDF-1.4 fake"));
    EXPECT_EQ(f.renders, rendersBefore);                        // the preview's render, not a new one
    EXPECT_EQ(f.reviewer->reviewed.size(), reviewsBefore + 1); // a review of its own
}

} // namespace
} // namespace quillory

namespace quillory {
namespace {

TEST(ExportServiceProvider, ADocumentNeverShownIsReviewedForItsExportAndHeldBackByThatReview)
{
    const struct {
        bool holdBack;
        bool written;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& k : cases) {
        // A new fixture for each case, so the counts start from zero and no kept review carries
        // over.
        ReviewFixture f;
        Subscription shell = f.c.listen(reviewAllDocumentsProvider, [](const auto*, const auto&) {});
        f.clock.runDue();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("atto.pdf"));
        f.dialog->path = path;
        // Set after the load, so the review of "b" passes and the fault is found in the review of
        // "e" made for the export.
        f.reviewer->holdBack = k.holdBack;
        const DocumentPtr e = f.doc("e");
        QString outcome;
        try {
            // The outcome becomes one string: the path written, "none" if the export gave no path,
            // or the message of the failure. One comparison then covers both cases.
            outcome = testing::awaitTask(f.c.read(exportServiceProvider)->exportDocument(e)).value_or("none");
        } catch (const DocumentReviewFailure& failure) {
            outcome = failure.message();
        }
        EXPECT_EQ(outcome, k.written ? path : DocumentReviewFailure::exportHeldBack()) << k.holdBack;
        // A refused export must leave no file behind, not even an empty one.
        EXPECT_EQ(QFile::exists(path), k.written);
        // The export reviewed "e" once, and "b" has just the review from the load.
        EXPECT_EQ(f.reviewsById(), (std::map<QString, int>{{"b", 1}, {"e", 1}}));
    }
}

} // namespace
} // namespace quillory
