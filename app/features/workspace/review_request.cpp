/*
 * Provides a review request that ignores its arguments and does nothing.
 */
#include "features/workspace/review_request.h"

namespace quillory {

const Provider<ReviewRequest> reviewRequestProvider([](Ref&) -> ReviewRequest {
    return [](ProviderContainer&, const DocumentPtr&) {};
});

} // namespace quillory
