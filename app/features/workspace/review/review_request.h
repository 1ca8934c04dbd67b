#pragma once

#include "core/state/providers.h"
#include "features/document/model/quill_document.h"

#include <functional>

namespace quillory {

// Starts the service review of one document version and forgets about it:
// its result and its failure belong to the review providers. The workspace
// calls it for every new document object; tests override it to see which.
using ReviewRequest = std::function<void(ProviderContainer&, const DocumentPtr&)>;

extern const Provider<ReviewRequest> reviewRequestProvider;

} // namespace quillory
