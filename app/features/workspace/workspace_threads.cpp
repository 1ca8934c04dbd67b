#include "features/workspace/workspace_threads.h"

namespace quillory {

WorkspaceStatePtr WorkspaceThreads::addingThread(const WorkspaceStatePtr& state, const ChatThreadPtr& thread)
{
    return state->copyWith({.threads = state->threads().with(thread->id(), thread),
                            .activeThreadId = [id = thread->id()] { return std::optional<QString>(id); }});
}

WorkspaceStatePtr WorkspaceThreads::showingThread(const WorkspaceStatePtr& state, const std::optional<QString>& threadId)
{
    if (threadId && !state->threads().contains(*threadId))
        return state;
    return state->copyWith({.activeThreadId = [threadId] { return threadId; }});
}

WorkspaceStatePtr WorkspaceThreads::changingThread(const WorkspaceStatePtr& state, const QString& threadId,
                                                   const Change& change)
{
    const ChatThreadPtr thread = state->threads().value(threadId);
    if (!thread)
        return state;
    return state->copyWith({.threads = state->threads().with(threadId, change(thread))});
}

WorkspaceStatePtr WorkspaceThreads::removingThread(const WorkspaceStatePtr& state, const QString& threadId)
{
    WorkspaceStateChanges changes{.threads = state->threads().without(threadId)};
    if (state->activeThreadId() == threadId)
        changes.activeThreadId = [] { return std::optional<QString>(); };
    return state->copyWith(std::move(changes));
}

ChatThreadPtr newChat(const std::optional<QString>& documentId, const QString& id, const QString& projectId,
                      const QString& title)
{
    const DateTime now = DateTime::now();
    QList<PanelTab> tabs;
    std::optional<PanelTab> active;
    if (documentId) {
        tabs.append(PanelTab::preview(*documentId));
        active = tabs.front();
    }
    return std::make_shared<const ChatThread>(id, projectId, title, now, now, documentId, tabs, active);
}

} // namespace quillory
