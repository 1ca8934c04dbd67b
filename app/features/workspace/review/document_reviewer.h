#pragma once

#include "core/async/async.h"
#include "features/document/model/quill_document.h"
#include "features/workspace/review/document_review.h"

#include <QByteArray>

#include <optional>

namespace quillory {

// The service that reviews a document's language and, given its PDF, its
// layout. Implemented by the service client.
class DocumentReviewer {
public:
    virtual ~DocumentReviewer() = default;
    virtual Task<DocumentReview> reviewDocument(DocumentPtr document, std::optional<QByteArray> pdf) = 0;
};

} // namespace quillory
