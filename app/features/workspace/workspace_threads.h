#pragma once

#include "features/workspace/workspace_state.h"

#include <functional>
#include <optional>

namespace quillory {

// The thread changes of the workspace, pure: each gives a new state (or the
// same one when it leaves the state as it was).
struct WorkspaceThreads {
    using Change = std::function<ChatThreadPtr(const ChatThreadPtr&)>;

    // The thread added last and made active.
    static WorkspaceStatePtr addingThread(const WorkspaceStatePtr& state, const ChatThreadPtr& thread);
    // Makes the thread active (none clears it); an unknown id: the same state.
    static WorkspaceStatePtr showingThread(const WorkspaceStatePtr& state, const std::optional<QString>& threadId);
    // change(thread) in the thread's place; an unknown id: the same state.
    static WorkspaceStatePtr changingThread(const WorkspaceStatePtr& state, const QString& threadId, const Change& change);
    // Without the thread; clears activeThreadId when it was the active one.
    static WorkspaceStatePtr removingThread(const WorkspaceStatePtr& state, const QString& threadId);
};

// A new thread at the current local time. With a document, its preview tab
// is the one open tab and the active one, and the thread is bound to it.
ChatThreadPtr newChat(const std::optional<QString>& documentId, const QString& id, const QString& projectId,
                      const QString& title);

} // namespace quillory
