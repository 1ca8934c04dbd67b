#include "core/async/scheduler.h"
#include "core/state/state.h"
#include "features/document/render/render_providers.h"
#include "features/document/service/document_service.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/document_review_providers.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/pdf_export.h"
#include "features/workspace/workspace_notifier.h"
#include "storage/workspace_builders.h"
#include "support/await_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace quillory {
namespace {

class RecordingReviewer final : public DocumentReviewer {
public:
    std::vector<DocumentPtr> reviewed;
    Task<DocumentReview> reviewDocument(DocumentPtr document, std::optional<QByteArray>) override
    {
        reviewed.push_back(document);
        DocumentReview review;
        review.revision = QStringLiteral("r%1").arg(reviewed.size());
        review.complete = true;
        review.pdfComplete = true;
        co_return review;
    }
};

class AnsweringDialog final : public SaveFileDialog {
public:
    QString path;
    Task<std::optional<QString>> askSavePath(QString) override { co_return path; }
};

// The workspace of three documents in memory, with every render and review
// counted.
struct ReviewFixture {
    FakeScheduler clock;
    int renders = 0;
    std::shared_ptr<RecordingReviewer> reviewer = std::make_shared<RecordingReviewer>();
    std::shared_ptr<AnsweringDialog> dialog = std::make_shared<AnsweringDialog>();
    ProviderContainer c{{.overrides = {
                             localStoreProvider.overrideWithValue(nullptr),
                             firstRunWorkspaceProvider.overrideWithValue(sample()),
                             pdfRenderProvider.overrideWith([this](Ref&) -> RenderFunction {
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

    static StoredWorkspacePtr sample()
    {
        auto w = std::make_shared<StoredWorkspace>();
        w->projects = {std::make_shared<const Project>(QStringLiteral("p1"), QStringLiteral("Studio"))};
        for (const char* id : {"a", "b", "c"})
            w->documents.append({QString::fromLatin1(id), testing::makeDocument(QString::fromLatin1(id), "p1", 1)});
        return w;
    }

    std::map<QString, int> reviewsById() const
    {
        std::map<QString, int> counts;
        for (const DocumentPtr& d : reviewer->reviewed)
            ++counts[d->id()];
        return counts;
    }
    DocumentPtr doc(const QString& id) { return c.read(workspaceProvider)->documents().value(id); }
};

TEST(ReviewAllDocuments, EveryDocumentIsReviewedOnceAndOnlyAChangedOneAgain)
{
    ReviewFixture f;
    Subscription shell = f.c.listen(reviewAllDocumentsProvider, [](const auto*, const auto&) {});
    f.clock.runDue();
    EXPECT_EQ(f.reviewsById(), (std::map<QString, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
    EXPECT_EQ(f.renders, 3);

    f.c.notifier(workspaceProvider)->apply({ReplaceText{QStringLiteral("Pagina"), QStringLiteral("Foglio"), std::nullopt}},
                                           QStringLiteral("a"), QStringLiteral("modifica"));
    f.clock.runDue();
    EXPECT_EQ(f.reviewsById(), (std::map<QString, int>{{"a", 2}, {"b", 1}, {"c", 1}}));
    EXPECT_EQ(f.reviewer->reviewed.back(), f.doc("a"));
    // The listened review of the current value is ready for the review strip.
    const AsyncValue<DocumentReview> ready = f.c.read(documentReviewProvider(f.doc("a")));
    ASSERT_TRUE(ready.hasValue());
    EXPECT_EQ(ready.value().revision, "r4");
}

TEST(ExportServiceProvider, ExportsTheCurrentDocumentWithItsOwnReviewAndTheSharedRender)
{
    ReviewFixture f;
    QTemporaryDir dir;
    f.dialog->path = dir.filePath(QStringLiteral("contratto"));
    const DocumentPtr a = f.doc("a");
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
