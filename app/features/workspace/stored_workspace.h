#pragma once

#include "features/document/model/quill_document.h"
#include "features/workspace/chat_thread.h"
#include "features/workspace/project.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace quillory {

// The part of the workspace that is stored: what the repository reads from
// and writes to the data folder. The maps are insertion-ordered lists of
// (id, value); every value is shared, never copied, so that the save can
// tell changed documents by object identity. Undo histories are never
// stored. Immutable once built; held as StoredWorkspacePtr.
struct StoredWorkspace {
    QList<ProjectPtr> projects;
    QList<std::pair<QString, DocumentPtr>> documents;
    QList<std::pair<QString, ChatThreadPtr>> threads;
    std::optional<QString> activeThreadId;
};

using StoredWorkspacePtr = std::shared_ptr<const StoredWorkspace>;

} // namespace quillory
