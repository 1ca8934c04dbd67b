#include "features/workspace/workspace_preload.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>

namespace quillory {

namespace {

// The first screen shows the open thread's document (and the one its
// active tab holds): their pages are read here, not on the interface thread.
void readShownPages(const StoredWorkspacePtr& workspace)
{
    if (!workspace || !workspace->activeThreadId)
        return;
    QSet<QString> shown;
    for (const auto& [id, thread] : workspace->threads) {
        if (id != *workspace->activeThreadId)
            continue;
        if (thread->documentId())
            shown.insert(*thread->documentId());
        if (const std::optional<PanelTab>& tab = thread->activeTab(); tab && tab->documentId)
            shown.insert(*tab->documentId);
    }
    for (const auto& [id, document] : workspace->documents)
        if (shown.contains(id))
            document->pages();
}

} // namespace

Task<std::shared_ptr<PreloadedWorkspace>> preloadWorkspace(QString root, LocalStore::Options options)
{
    // Not a coroutine itself: the worker's task is handed on as it is.
    return inBackground([root = std::move(root), options = std::move(options)]() {
        auto preloaded = std::make_shared<PreloadedWorkspace>();
        preloaded->readStore = std::make_shared<LocalStore>(root, options);
        preloaded->repository = std::make_unique<WorkspaceRepository>(preloaded->readStore);
        preloaded->workspace = preloaded->repository->load();
        readShownPages(preloaded->workspace);
        // The store's notice holder is an object of this worker; the interface
        // thread reads it and deletes it.
        preloaded->readStore->notices().moveToThread(QCoreApplication::instance()->thread());
        return preloaded;
    });
}

std::shared_ptr<PreloadedWorkspace> WorkspacePreloadSlot::take(const QString& root)
{
    if (!preloaded_ || preloaded_->readStore->root() != root)
        return nullptr;
    return std::exchange(preloaded_, nullptr);
}

const Provider<std::shared_ptr<WorkspacePreloadSlot>> workspacePreloadProvider(
    [](Ref&) { return std::make_shared<WorkspacePreloadSlot>(); });

} // namespace quillory
