/*
 * Loads the stored workspace on a worker and picks the document the open thread shows first.
 * Loading may leave a document's pages unread, so a second pass reads those of the documents the
 * open thread refers to. The result, with its store and repository, then waits in a slot until a
 * caller asking for the same data folder takes it.
 */
#include "features/workspace/workspace_preload.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

namespace quillory {

namespace {

ChatThreadPtr activeThread(const StoredWorkspace& workspace)
{
    if (workspace.activeThreadId)
        for (const auto& [id, thread] : workspace.threads)
            if (id == *workspace.activeThreadId)
                return thread;
    return nullptr;
}

// The first screen shows the open thread's document (and the one its
// active tab holds): their pages are read here, not on the interface thread.
void readShownPages(const StoredWorkspacePtr& workspace)
{
    const ChatThreadPtr thread = workspace ? activeThread(*workspace) : nullptr;
    if (!thread)
        return;
    QSet<QString> shown;
    if (thread->documentId())
        shown.insert(*thread->documentId());
    // The tab's kind is not checked here, unlike in shownDocumentId, so this can cover a document
    // the panel does not show first.
    if (const std::optional<PanelTab>& tab = thread->activeTab(); tab && tab->documentId)
        shown.insert(*tab->documentId);
    for (const auto& [id, document] : workspace->documents)
        if (shown.contains(id))
            document->pages();
}

} // namespace

std::shared_ptr<PreloadedWorkspace> readWorkspaceForPreload(const QString& root, const LocalStore::Options& options,
                                                            WorkspaceRepository::ActiveThreadHook onActiveThread,
                                                            WorkspaceRepository::ShownDocumentsHook onShown)
{
    auto preloaded = std::make_shared<PreloadedWorkspace>();
    preloaded->readStore = std::make_shared<LocalStore>(root, options);
    preloaded->repository = std::make_unique<WorkspaceRepository>(preloaded->readStore);
    // Both hooks are called from inside load(), on this thread, so they must be set before it.
    preloaded->repository->setActiveThreadHook(std::move(onActiveThread));
    preloaded->repository->setShownDocumentsHook(std::move(onShown));
    preloaded->workspace = preloaded->repository->load();
    // The repository lives on in the result and would otherwise keep whatever the hooks captured.
    preloaded->repository->setActiveThreadHook({});
    preloaded->repository->setShownDocumentsHook({});
    readShownPages(preloaded->workspace);
    // The store's notice holder is an object of this worker; the interface
    // thread reads it and deletes it.
    preloaded->readStore->notices().moveToThread(QCoreApplication::instance()->thread());
    return preloaded;
}

DocumentPtr shownDocument(const StoredWorkspace& workspace)
{
    const ChatThreadPtr thread = activeThread(workspace);
    if (!thread)
        return nullptr;
    const std::optional<QString> id = shownDocumentId(*thread);
    if (!id)
        return nullptr;
    // A thread can name a document whose file could not be loaded; the result is then null.
    for (const auto& [documentId, document] : workspace.documents)
        if (documentId == *id)
            return document;
    return nullptr;
}

// With thread document A, a preview tab on B gives B; a tab of another kind, or one without a
// document, gives A.
std::optional<QString> shownDocumentId(const ChatThread& thread)
{
    const std::optional<PanelTab>& tab = thread.activeTab();
    return tab && (tab->kind == PanelTabKind::preview || tab->kind == PanelTabKind::review) && tab->documentId
               ? tab->documentId
               : thread.documentId();
}

std::shared_ptr<PreloadedWorkspace> WorkspacePreloadSlot::take(const QString& root)
{
    // On a different root the slot stays filled.
    if (!preloaded_ || preloaded_->readStore->root() != root)
        return nullptr;
    return std::exchange(preloaded_, nullptr);
}

const Provider<std::shared_ptr<WorkspacePreloadSlot>> workspacePreloadProvider(
    [](Ref&) { return std::make_shared<WorkspacePreloadSlot>(); });

} // namespace quillory
