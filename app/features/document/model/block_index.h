#pragma once

// Internal to the document model and service: the first position of every
// block id, built on demand for a document and handed on to results of
// operations that move no block.

#include "features/document/model/quill_document.h"

#include <QHash>

namespace quillory::detail {

struct BlockIndex {
    QHash<QString, QuillDocument::BlockPosition> first;
};

struct BlockIndexAccess {
    // The index when it has been built already, else null.
    static std::shared_ptr<const BlockIndex> built(const QuillDocument& d) { return d.builtBlockIndex(); }
    static void adopt(const QuillDocument& d, std::shared_ptr<const BlockIndex> index)
    {
        d.adoptBlockIndex(std::move(index));
    }
};

} // namespace quillory::detail
