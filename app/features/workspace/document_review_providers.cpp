#include "features/workspace/document_review_providers.h"

namespace quillory {

const Provider<std::shared_ptr<DocumentReviewer>> documentReviewerProvider(
    [](Ref&) -> std::shared_ptr<DocumentReviewer> { throw DocumentReviewFailure(DocumentReviewFailure::noReviewer()); });

QSet<QString> ConfirmedTerms::confirm(const QString& revision, const QString& key)
{
    QSet<QString> next = state();
    next.insert(revision + u':' + key);
    setState(next);
    return next;
}

const NotifierProvider<ConfirmedTerms> confirmedTermsProvider;

} // namespace quillory
