#include "features/workspace/workspace_state.h"

#include <algorithm>

namespace quillory {

WorkspaceState::WorkspaceState(QList<ProjectPtr> projects, DocumentMap documents, ThreadMap threads,
                               std::optional<QString> activeThreadId, HistoryMap histories)
    : projects_(std::move(projects)),
      documents_(std::move(documents)),
      threads_(std::move(threads)),
      activeThreadId_(std::move(activeThreadId)),
      histories_(std::move(histories))
{
}

WorkspaceStatePtr WorkspaceState::fromStored(const StoredWorkspace& stored)
{
    return std::make_shared<const WorkspaceState>(stored.projects, DocumentMap(stored.documents),
                                                  ThreadMap(stored.threads), stored.activeThreadId);
}

StoredWorkspace WorkspaceState::toStored() const
{
    return StoredWorkspace{projects_, documents_.entries(), threads_.entries(), activeThreadId_};
}

WorkspaceStatePtr WorkspaceState::copyWith(WorkspaceStateChanges changes) const
{
    return std::make_shared<const WorkspaceState>(
        changes.projects ? std::move(*changes.projects) : projects_,
        changes.documents ? std::move(*changes.documents) : documents_,
        changes.threads ? std::move(*changes.threads) : threads_,
        changes.activeThreadId ? changes.activeThreadId() : activeThreadId_,
        changes.histories ? std::move(*changes.histories) : histories_);
}

ChatThreadPtr WorkspaceState::activeThread() const
{
    return activeThreadId_ ? threads_.value(*activeThreadId_) : ChatThreadPtr();
}

DocumentPtr WorkspaceState::activeDocument() const
{
    const ChatThreadPtr thread = activeThread();
    if (!thread || !thread->documentId())
        return {};
    return documents_.value(*thread->documentId());
}

ProjectPtr WorkspaceState::project(const QString& projectId) const
{
    for (const ProjectPtr& p : projects_)
        if (p->id() == projectId)
            return p;
    return {};
}

QList<DocumentPtr> WorkspaceState::documentsIn(const QString& projectId) const
{
    QList<DocumentPtr> out;
    for (const auto& [id, document] : documents_)
        if (document->projectId() == projectId)
            out.append(document);
    return out;
}

QList<ChatThreadPtr> WorkspaceState::threadsIn(const QString& projectId) const
{
    QList<ChatThreadPtr> out;
    for (const auto& [id, thread] : threads_)
        if (thread->projectId() == projectId)
            out.append(thread);
    std::stable_sort(out.begin(), out.end(),
                     [](const ChatThreadPtr& a, const ChatThreadPtr& b) { return a->updatedAt() > b->updatedAt(); });
    return out;
}

const DocHistoryPtr& WorkspaceState::historyOf(const QString& documentId) const
{
    const qsizetype i = histories_.indexOf(documentId);
    return i < 0 ? DocHistory::empty() : histories_.entries()[i].second;
}

} // namespace quillory
