#pragma once

#include "core/json/json.h"
#include "features/storage/local_store.h"
#include "features/workspace/stored_workspace.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// Turns the workspace into the workspace index and one file per document in
// the data folder, and back. Also decides what to start with when nothing
// usable is stored (recovery from the loose files, or none: the caller then
// uses the first-run workspace) and removes the untouched sample content of
// an earlier build.
//
// Interface thread only. A timed save (saveInBackground) encodes and writes
// its files on a worker through a store of the worker's own, one save at a
// time; its bookkeeping and its failure come back to this thread.
class WorkspaceRepository {
public:
    // Gives a document's stored object by id (the store's readDocument).
    using DocumentReader = std::function<std::optional<Json>(const QString& id)>;

    static QString recoveredProjectName();  // "Lavoro recuperato"
    static QString recoveredThreadTitle();  // "Conversazione recuperata"

    explicit WorkspaceRepository(std::shared_ptr<LocalStore> store);
    // Waits for the save under way; one still waiting for it is dropped.
    ~WorkspaceRepository();
    WorkspaceRepository(const WorkspaceRepository&) = delete;
    WorkspaceRepository& operator=(const WorkspaceRepository&) = delete;

    LocalStore& store() const { return *store_; }
    // Goes on with another store over the same folder (after a read on a
    // worker thread through a store of the worker's own).
    void rebind(std::shared_ptr<LocalStore> store) { store_ = std::move(store); }

    // Reads the index (or rebuilds it from the document and chat files) once,
    // right after the repository is made. None: nothing usable to start from.
    // The documents the index lists are read only as far as their heads (on
    // several threads); each one's pages are read when first asked for.
    StoredWorkspacePtr load();
    // Told the open thread as soon as the index names it, before the
    // documents are read: its transcript can be read meanwhile. On the
    // thread that loads.
    using ActiveThreadHook = std::function<void(const ChatThreadPtr& thread)>;
    void setActiveThreadHook(ActiveThreadHook hook) { activeThreadHook_ = std::move(hook); }
    // Told the documents the open thread shows (its own and its active
    // tab's), read as far as their heads before every other document, so
    // that their render can begin while the rest is read. The objects are
    // the ones the loaded workspace holds. On the thread that loads.
    using ShownDocumentsHook = std::function<void(const QList<DocumentPtr>& documents)>;
    void setShownDocumentsHook(ShownDocumentsHook hook) { shownDocumentsHook_ = std::move(hook); }

    // Writes the documents whose object is not the one last written or
    // loaded, then the index, then deletes the files of documents that are
    // gone. A workspace whose index and documents are the ones last written
    // or loaded writes nothing. File-system failures go to the store's saveFailed; other errors
    // propagate.
    // Waits first for a save under way (and drops one waiting for it: this
    // workspace is newer).
    void save(const StoredWorkspace& workspace);
    // The same save with its file work on a worker; returns at once. Asked
    // while one is under way, it follows that one (only the newest of those
    // asked meanwhile is made). A store that writes nothing saves here.
    // File-system failures reach saveFailed on this thread; other errors
    // are debug lines.
    void saveInBackground(StoredWorkspace workspace);
    // A save is under way on a worker, or waiting for the one that is.
    bool saveUnderWay() const;

    // The documents as last written or loaded, by id.
    const QHash<QString, DocumentPtr>& savedDocuments() const { return savedDocuments_; }

    // The index payload: projects, threads, document ids, activeThreadId.
    static Json toJson(const StoredWorkspace& workspace);
    // Builds the workspace from the index; none when it lists no project.
    // A missing or mistyped required key or a bad document throws.
    static StoredWorkspacePtr fromJson(const Json& index, const DocumentReader& readDocument);

private:
    struct SaveJob;
    struct Saves;
    struct DeferredReads;
    using ThreadJsonCache = QHash<QString, std::pair<ChatThreadPtr, Json>>;

    StoredWorkspacePtr loadIndex();
    // The index's documents, in its order (null: no usable file), from their
    // heads, their pages deferred; the first bad one throws.
    // `first` (the shown documents) are read before the others and handed
    // to the shown-documents hook.
    QList<DocumentPtr> readDocumentHeads(const QStringList& ids, const QSet<QString>& first = {});
    DocumentPtr deferredDocument(LocalStore& store, const QString& id);
    // Takes over what reading deferred pages found (an unreadable file, a
    // newer format), so that the store stops writing before a save.
    void adoptDeferredReads();
    // The rebuilt workspace and the documents as they were read from disk.
    std::pair<StoredWorkspacePtr, QList<std::pair<QString, DocumentPtr>>> recover();

    // The index payload, reusing the JSON of every thread object that was
    // already written (threads are immutable; writing their times is costly).
    static Json indexJson(const StoredWorkspace& workspace, ThreadJsonCache& cache);

    // None when nothing is to be written.
    std::shared_ptr<SaveJob> planSave(StoredWorkspace workspace);
    static void runSave(LocalStore& store, SaveJob& job);
    void applySave(SaveJob& job);
    void startSave(StoredWorkspace workspace);
    // Takes the save under way once it has finished (wait: waits for it);
    // its errors other than file-system ones propagate.
    void takeFinishedSave(bool wait);
    void onSaveFinished();

    std::shared_ptr<LocalStore> store_;
    QHash<QString, DocumentPtr> savedDocuments_;
    ThreadJsonCache threadJson_;
    std::shared_ptr<Saves> saves_;
    std::shared_ptr<DeferredReads> deferredReads_;
    ActiveThreadHook activeThreadHook_;
    ShownDocumentsHook shownDocumentsHook_;
    // What the index on disk holds, as last written or loaded: the same
    // project and thread objects and the same document ids in order. Unset
    // when unknown (nothing read, or a write that may have failed).
    std::optional<StoredWorkspace> indexOnDisk_;
};

// The workspace of a first start: one project of that name, nothing else.
StoredWorkspacePtr firstRunWorkspace(const QString& projectName);

// The loaded workspace without the sample content of an earlier build that
// the user never touched: the same object when nothing is dropped, none when
// no project is left.
StoredWorkspacePtr withoutUntouchedDemo(const StoredWorkspacePtr& workspace);

} // namespace quillory
