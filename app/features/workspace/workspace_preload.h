#pragma once

// Reading the stored workspace on a worker thread, so that the window's
// first frame never waits for it. The worker reads through a store of its own
// over the same data folder (the store is not shared between threads); the
// workspace notifier then takes the result instead of reading itself, and
// the application's store takes over what the reading found (notices, a
// read-only state).
//
//   auto preloaded = readWorkspaceForPreload(root, options); // on a worker
//   container.read(workspacePreloadProvider)->put(preloaded);
//   container.read(workspaceProvider);            // takes it, reads nothing

#include "core/async/async.h"
#include "core/state/providers.h"
#include "features/storage/local_store.h"
#include "features/workspace/workspace_repository.h"

#include <QString>

#include <memory>

namespace quillory {

struct PreloadedWorkspace {
    // The worker's store: what it noticed while reading.
    std::shared_ptr<LocalStore> readStore;
    // The repository that read the workspace, with its record of what it read.
    std::unique_ptr<WorkspaceRepository> repository;
    // None: nothing usable is stored (the first-run workspace applies).
    StoredWorkspacePtr workspace;
};

// Reads the workspace of the data folder at `root` on the calling thread, a
// worker's: the pages of the documents the open thread shows are read too. `onActiveThread` (if set)
// is told the open thread as soon as the index names it.
// `onShown` (if set) is told the open thread's documents, read before all
// others (WorkspaceRepository::setShownDocumentsHook).
std::shared_ptr<PreloadedWorkspace> readWorkspaceForPreload(const QString& root, const LocalStore::Options& options,
                                                            WorkspaceRepository::ActiveThreadHook onActiveThread = {},
                                                            WorkspaceRepository::ShownDocumentsHook onShown = {});

// The document the open thread's panel shows first (its preview or review
// tab's, else the thread's own); none when there is none.
DocumentPtr shownDocument(const StoredWorkspace& workspace);
// Its id, of the thread.
std::optional<QString> shownDocumentId(const ChatThread& thread);

// Holds one preloaded workspace until the workspace notifier takes it.
class WorkspacePreloadSlot {
public:
    void put(std::shared_ptr<PreloadedWorkspace> preloaded) { preloaded_ = std::move(preloaded); }
    // The held workspace when it was read from `root`; the slot is empty afterwards.
    std::shared_ptr<PreloadedWorkspace> take(const QString& root);
    bool holds() const { return preloaded_ != nullptr; }

private:
    std::shared_ptr<PreloadedWorkspace> preloaded_;
};

extern const Provider<std::shared_ptr<WorkspacePreloadSlot>> workspacePreloadProvider;

} // namespace quillory
