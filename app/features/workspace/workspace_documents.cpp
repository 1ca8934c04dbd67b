/*
 * Computes the next workspace value when a document is added, gets a new version or is removed,
 * leaving the given state as it was. Each function changes the affected maps in a single copyWith,
 * so documents, histories and threads stay in step once the caller sets the result.
 */
#include "features/workspace/workspace_documents.h"

#include "features/workspace/panel_tabs.h"

namespace quillory {

WorkspaceStatePtr WorkspaceDocuments::addingDocument(const WorkspaceStatePtr& state, const DocumentPtr& document,
                                                     const std::optional<QString>& threadId)
{
    const ChatThreadPtr thread = threadId ? state->threads().value(*threadId) : ChatThreadPtr();
    QString projectId = document->projectId();
    // A document that names a project keeps it, even when the thread belongs to another one.
    if (projectId.isEmpty())
        projectId = thread ? thread->projectId()
                           : (state->projects().isEmpty() ? QString() : state->projects().front()->id());
    // Keep the caller's object when nothing is to change: it may hold it as a version.
    const DocumentPtr filed = projectId == document->projectId() ? document : document->copyWith(projectId);

    WorkspaceStateChanges changes{.documents = state->documents().with(filed->id(), filed)};
    // The tab takes the filed document's id, the same key the document is stored under.
    if (thread)
        changes.threads = state->threads().with(thread->id(), PanelTabs::opening(thread, PanelTab::preview(filed->id())));
    return state->copyWith(std::move(changes));
}

WorkspaceStatePtr WorkspaceDocuments::committing(const WorkspaceStatePtr& state, const DocumentPtr& document,
                                                 const DocHistoryPtr& history)
{
    return state->copyWith({.documents = state->documents().with(document->id(), document),
                            .histories = state->histories().with(document->id(), history)});
}

WorkspaceStatePtr WorkspaceDocuments::removingDocument(const WorkspaceStatePtr& state, const QString& documentId)
{
    // The whole thread map is rebuilt under the same ids, since threads other than the active one
    // may refer to the document too.
    QList<ThreadMap::Entry> threads;
    threads.reserve(state->threads().size());
    for (const auto& [id, thread] : state->threads())
        threads.append({id, PanelTabs::forgetting(thread, documentId)});
    return state->copyWith({.documents = state->documents().without(documentId),
                            .threads = ThreadMap(std::move(threads)),
                            .histories = state->histories().without(documentId)});
}

} // namespace quillory
