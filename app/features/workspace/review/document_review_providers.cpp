#include "features/workspace/review/document_review_providers.h"

#include "features/document/render/render_providers.h"
#include "features/workspace/active_document_provider.h"
#include "features/workspace/workspace_notifier.h"

#include <algorithm>

namespace quillory {

const Provider<std::shared_ptr<DocumentReviewer>> documentReviewerProvider(
    [](Ref&) -> std::shared_ptr<DocumentReviewer> { throw DocumentReviewFailure(DocumentReviewFailure::noReviewer()); });

std::optional<DocumentReview> FinishedReviews::find(const DocumentPtr& document, const DocumentReviewer* reviewer) const
{
    const auto it = entries_.find(document.get());
    // An expired entry may name a new value at a reused address.
    if (it == entries_.end() || it->second.document.expired() || it->second.reviewer.lock().get() != reviewer)
        return std::nullopt;
    return it->second.review;
}

void FinishedReviews::put(const DocumentPtr& document, const std::shared_ptr<DocumentReviewer>& reviewer,
                          DocumentReview review)
{
    entries_.insert_or_assign(document.get(), Entry{document, reviewer, std::move(review)});
    if (entries_.size() >= pruneAt_)
        dropExpired();
}

void FinishedReviews::dropExpired()
{
    std::erase_if(entries_, [](const auto& entry) { return entry.second.document.expired(); });
    // Pruned again once the live entries have doubled: the sweeps stay
    // linear in the reviews made.
    pruneAt_ = std::max<std::size_t>(64, 2 * entries_.size());
}

const Provider<std::shared_ptr<FinishedReviews>> finishedReviewsProvider(
    [](Ref&) { return std::make_shared<FinishedReviews>(); });

const AsyncProviderFamily<DocumentReview, DocumentPtr> documentReviewProvider(
    [](Ref ref, DocumentPtr document) -> Task<DocumentReview> {
        // Released when this build ends, whether the review passed or failed.
        const KeepAlive hold = ref.keepAlive();
        const std::shared_ptr<DocumentReviewer> reviewer = ref.watch(documentReviewerProvider);
        const std::shared_ptr<FinishedReviews> finished = ref.read(finishedReviewsProvider);
        if (std::optional<DocumentReview> done = finished->find(document, reviewer.get()))
            co_return std::move(*done);
        const QByteArray pdf = co_await ref.watchFuture(documentPdfBytesProvider(document));
        DocumentReview review = co_await reviewer->reviewDocument(document, pdf);
        finished->put(document, reviewer, review);
        co_return review;
    });

const Provider<bool> reviewAllDocumentsProvider([](Ref& ref) {
    // The open document first: the reviewer answers in call order.
    if (const DocumentPtr open = ref.watch(activeDocumentProvider))
        ref.listen(documentReviewProvider(open), [](const auto*, const auto&) {});
    // Only the documents matter: a change elsewhere in the workspace leaves
    // the same values, and the listened reviews stay as they are. The
    // notifier has recorded what changed by the time this runs again.
    const QList<DocumentPtr> documents = ref.watch(workspaceProvider.select([](const WorkspaceStatePtr& state) {
        QList<DocumentPtr> values;
        values.reserve(state->documents().size());
        for (const auto& entry : state->documents())
            values.append(entry.second);
        return values;
    }));
    const QSet<QString>& changedIds = ref.notifier(workspaceProvider)->changedSinceLoad();
    QList<DocumentPtr> changed;
    if (!changedIds.isEmpty())
        for (const DocumentPtr& document : documents)
            if (changedIds.contains(document->id()))
                changed.append(document);
    for (const DocumentPtr& document : changed)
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
