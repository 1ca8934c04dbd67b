#pragma once

#include "features/document/model/quill_document.h"
#include "features/document/service/doc_operation.h"
#include "features/document/service/document_operation_exception.h"

#include <optional>
#include <vector>

namespace quillory {

// Applies document operations copy-on-write: the given document is never
// changed, and every page and block an operation does not touch is shared
// (the same object) in the result. Stateless.
class DocumentService {
public:
    static const DocumentService& instance();

    // The new document, or DocumentOperationException. Every operation sets
    // updatedAt to the later of now and the previous updatedAt + 1 µs, so
    // every version has its own version key.
    DocumentPtr apply(const DocumentPtr& document, const DocOperation& operation) const;

    // All operations in order, each on the result of the one before; whole
    // or not at all (the first failure is raised). An empty list gives back
    // the very same document.
    DocumentPtr applyAll(const DocumentPtr& document, const std::vector<DocOperation>& operations) const;

    // Occurrences of `find` in the metadata title, subtitle and client (only
    // without `pageIndex`) and in each page's title and blocks' plain texts.
    // A `pageIndex` outside the document counts nothing. Never fails.
    qsizetype countOccurrences(const QuillDocument& document, const QString& find,
                               std::optional<std::int64_t> pageIndex = std::nullopt) const;
};

} // namespace quillory
