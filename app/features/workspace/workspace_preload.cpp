#include "features/workspace/workspace_preload.h"

#include <QCoreApplication>
#include <QThread>

namespace quillory {

Task<std::shared_ptr<PreloadedWorkspace>> preloadWorkspace(QString root, LocalStore::Options options)
{
    co_return co_await inBackground([root, options]() {
        auto preloaded = std::make_shared<PreloadedWorkspace>();
        preloaded->readStore = std::make_shared<LocalStore>(root, options);
        preloaded->repository = std::make_unique<WorkspaceRepository>(preloaded->readStore);
        preloaded->workspace = preloaded->repository->load();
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
