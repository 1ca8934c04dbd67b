#include "features/workspace/review/review_request.h"

#include "features/workspace/review/document_review_providers.h"

namespace quillory {

// Reading the member starts its review; a running review holds itself, and
// its outcome is the review providers' business, not the workspace's.
const Provider<ReviewRequest> reviewRequestProvider([](Ref&) -> ReviewRequest {
    return [](ProviderContainer& container, const DocumentPtr& document) {
        (void)container.read(documentReviewProvider(document));
    };
});

} // namespace quillory
