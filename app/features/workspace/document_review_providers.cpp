#include "features/workspace/document_review_providers.h"

#include "features/document/render/render_providers.h"
#include "features/workspace/workspace_notifier.h"

namespace quillory {

const Provider<std::shared_ptr<DocumentReviewer>> documentReviewerProvider(
    [](Ref&) -> std::shared_ptr<DocumentReviewer> { throw DocumentReviewFailure(DocumentReviewFailure::noReviewer()); });

const AsyncProviderFamily<DocumentReview, DocumentPtr> documentReviewProvider(
    [](Ref ref, DocumentPtr document) -> Task<DocumentReview> {
        // Released when this build ends, whether the review passed or failed.
        const KeepAlive hold = ref.keepAlive();
        const std::shared_ptr<DocumentReviewer> reviewer = ref.watch(documentReviewerProvider);
        const QByteArray pdf = co_await ref.watchFuture(documentPdfBytesProvider(document));
        co_return co_await reviewer->reviewDocument(document, pdf);
    });

const Provider<bool> reviewAllDocumentsProvider([](Ref& ref) {
    // Only the documents matter: a change elsewhere in the workspace leaves
    // the same values, and the listened reviews stay as they are.
    const QList<DocumentPtr> documents = ref.watch(workspaceProvider.select([](const WorkspaceStatePtr& state) {
        QList<DocumentPtr> values;
        values.reserve(state->documents().size());
        for (const auto& entry : state->documents())
            values.append(entry.second);
        return values;
    }));
    for (const DocumentPtr& document : documents)
        ref.listen(documentReviewProvider(document), [](const auto*, const auto&) {});
    return true;
});

QSet<QString> ConfirmedTerms::confirm(const QString& revision, const QString& key)
{
    QSet<QString> next = state();
    next.insert(revision + u':' + key);
    setState(next);
    return next;
}

const NotifierProvider<ConfirmedTerms> confirmedTermsProvider;

} // namespace quillory
