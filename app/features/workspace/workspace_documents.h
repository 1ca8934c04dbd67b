#pragma once

#include "features/workspace/workspace_state.h"

#include <optional>

namespace quillory {

// The document changes of the workspace, pure.
struct WorkspaceDocuments {
    // Files the document under its project (else the thread's, else the
    // first project) and, with a thread, opens its preview tab there, which
    // also binds the thread to it. An id that is not a thread: no thread. No
    // undo step.
    static WorkspaceStatePtr addingDocument(const WorkspaceStatePtr& state, const DocumentPtr& document,
                                            const std::optional<QString>& threadId);
    // The new version under its id and the document's new history.
    static WorkspaceStatePtr committing(const WorkspaceStatePtr& state, const DocumentPtr& document,
                                        const DocHistoryPtr& history);
    // Without the document and its history; every thread forgets it.
    static WorkspaceStatePtr removingDocument(const WorkspaceStatePtr& state, const QString& documentId);
};

} // namespace quillory
