#pragma once

#include "core/state/state.h"
#include "features/workspace/document_review.h"
#include "features/workspace/document_reviewer.h"

#include <QSet>
#include <QString>

#include <memory>

namespace quillory {

// The reviewing service. Without a connected service it fails with
// DocumentReviewFailure::noReviewer(); the service client binds itself here
// through the overrides of the application's container (the client lives in
// a layer above this one).
extern const Provider<std::shared_ptr<DocumentReviewer>> documentReviewerProvider;

// The review of one document value, keyed by the value's identity: an
// unchanged document keeps its finished review and every change starts a new
// one. A running review holds itself, so it ends even when nobody listens.
extern const AsyncProviderFamily<DocumentReview, DocumentPtr> documentReviewProvider;

// Keeps the review of every document of the workspace listened to, so the
// reviews run and their results stay ready for the review strip. Listened
// to by the application shell for as long as it exists.
extern const Provider<bool> reviewAllDocumentsProvider;

// The language findings the user confirmed as correct, each revision + ":" +
// key. In memory for the life of the process; it only grows.
class ConfirmedTerms : public Notifier<QSet<QString>> {
public:
    QSet<QString> build(Ref&) override { return {}; }

    // Adds the finding of that review and returns the new set.
    QSet<QString> confirm(const QString& revision, const QString& key);
};

extern const NotifierProvider<ConfirmedTerms> confirmedTermsProvider;

} // namespace quillory
