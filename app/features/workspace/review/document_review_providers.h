#pragma once

#include "core/state/state.h"
#include "features/workspace/review/document_review.h"
#include "features/workspace/review/document_reviewer.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>

namespace quillory {

// The reviewing service. Without a connected service it fails with
// DocumentReviewFailure::noReviewer(); the service client binds itself here
// through the overrides of the application's container (the client lives in
// a layer above this one).
extern const Provider<std::shared_ptr<DocumentReviewer>> documentReviewerProvider;

// The review of one document value, keyed by the value's identity: an
// unchanged document keeps its finished review and every change starts a new
// one. A running review holds itself, so it ends even when nobody listens.
// A value the same reviewer has already reviewed gives that review again
// without asking the service (finishedReviewsProvider).
extern const AsyncProviderFamily<DocumentReview, DocumentPtr> documentReviewProvider;

// The reviews that ended well, for as long as their document value lives:
// a version shown again, or undone back to, is not sent to the service again
// in this process. Kept per reviewer, so a new service reviews anew.
class FinishedReviews {
public:
    std::optional<DocumentReview> find(const DocumentPtr& document, const DocumentReviewer* reviewer) const;
    void put(const DocumentPtr& document, const std::shared_ptr<DocumentReviewer>& reviewer, DocumentReview review);
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::weak_ptr<const QuillDocument> document;
        std::weak_ptr<DocumentReviewer> reviewer;
        DocumentReview review;
    };
    void dropExpired();

    std::unordered_map<const QuillDocument*, Entry> entries_;
    std::size_t pruneAt_ = 64;
};

extern const Provider<std::shared_ptr<FinishedReviews>> finishedReviewsProvider;

// Keeps listened the reviews the review strip and the export button need at
// once: the open document's, asked for first, and those of the documents
// changed since the workspace was read. The rest are reviewed when shown
// or exported. Listened to by the application shell for as long as it exists.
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
