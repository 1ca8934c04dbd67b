#include "features/workspace/workspace_repository.h"

#include "core/platform/debug_output.h"
#include "core/async/async.h"
#include "features/document/model/new_id.h"

#include <QCoreApplication>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QSemaphore>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace quillory {

namespace {

const QString kIndexName = QStringLiteral("workspace.json");

// The members of a document's file other than its pages: the envelope's
// version and the document's own.
constexpr const char* kHeadMembers[] = {"version", "id", "projectId", "metadata", "theme"};

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Puts `value` under `id`: a new id goes last, a known id keeps its place.
template <class T>
void putOrdered(QList<std::pair<QString, T>>& list, QHash<QString, qsizetype>& positions, const QString& id, T value)
{
    if (const auto it = positions.constFind(id); it != positions.constEnd()) {
        list[*it].second = std::move(value);
        return;
    }
    positions.insert(id, list.size());
    list.append({id, std::move(value)});
}

struct SampleThread {
    const char16_t* id;
    const char16_t* title;
};
constexpr SampleThread kSampleThreads[] = {
    {u"chat-q3-polish", u"Polish the Q3 proposal"},
    {u"chat-q3-draft", u"Draft Q3 proposal for Acme"},
    {u"chat-onepager", u"Studio capabilities one-pager"},
};
constexpr SampleThread kSampleProjects[] = {
    {u"project-acme", u"Acme Corp"},
    {u"project-internal", u"Internal"},
};
constexpr const char16_t* kSampleDocuments[] = {u"doc-q3-proposal", u"doc-studio-onepager"};

const char16_t* sampleTitle(const SampleThread* table, std::size_t size, const QString& id)
{
    for (std::size_t i = 0; i < size; ++i)
        if (id == QStringView(table[i].id))
            return table[i].title;
    return nullptr;
}

bool isSampleDocument(const QString& id)
{
    for (const char16_t* sample : kSampleDocuments)
        if (id == QStringView(sample))
            return true;
    return false;
}

bool worksOn(const ChatThread& thread, const QString& documentId)
{
    if (thread.documentId() == documentId)
        return true;
    for (const PanelTab& tab : thread.tabs())
        if (tab.documentId == documentId)
            return true;
    return false;
}

// The index that `next` writes is the one `onDisk` describes: the same
// project and thread objects (immutable, so the same content) and the same
// document ids, in the same order.
bool sameIndex(const StoredWorkspace& onDisk, const StoredWorkspace& next)
{
    if (onDisk.activeThreadId != next.activeThreadId || onDisk.projects.size() != next.projects.size()
        || onDisk.threads.size() != next.threads.size() || onDisk.documents.size() != next.documents.size())
        return false;
    for (qsizetype i = 0; i < next.projects.size(); ++i)
        if (onDisk.projects[i] != next.projects[i])
            return false;
    for (qsizetype i = 0; i < next.threads.size(); ++i)
        if (onDisk.threads[i].second != next.threads[i].second || onDisk.threads[i].first != next.threads[i].first)
            return false;
    for (qsizetype i = 0; i < next.documents.size(); ++i)
        if (onDisk.documents[i].first != next.documents[i].first)
            return false;
    return true;
}

} // namespace

QString WorkspaceRepository::recoveredProjectName() { return QStringLiteral("Lavoro recuperato"); }
QString WorkspaceRepository::recoveredThreadTitle() { return QStringLiteral("Conversazione recuperata"); }

// One save: planned on the interface thread from the bookkeeping, run by a
// worker (or here), its outcome applied back here.
struct WorkspaceRepository::SaveJob {
    StoredWorkspace workspace;
    QList<std::pair<QString, DocumentPtr>> writes; // documents whose object is new
    QHash<QString, DocumentPtr> next;              // savedDocuments_ once they are written
    QList<QString> gone;                           // files to delete after the index
    // Documents as last written or loaded whose file this save replaces or
    // deletes while their pages are still to be read from it: read first,
    // for every version that still shares them.
    QList<DocumentPtr> readFirst;
    ThreadJsonCache threadJson;                    // owned by the job while it runs

    bool documentsWritten = false;
    bool indexWritten = false;
    QList<QString> deleted;
    QSet<QString> tried;   // relative names, for the store of the interface thread
    QSet<QString> unsaved; // of those, the ones the worker's store left unsaved
    std::optional<FileSystemException> failure;
    std::exception_ptr error;

    std::mutex lock;
    std::condition_variable finishedChanged;
    bool finished = false;
};

struct WorkspaceRepository::Saves {
    WorkspaceRepository* owner = nullptr;
    std::shared_ptr<SaveJob> running;
    std::optional<StoredWorkspace> queued;
};

WorkspaceRepository::WorkspaceRepository(std::shared_ptr<LocalStore> store)
    : store_(std::move(store))
    , saves_(std::make_shared<Saves>())
    , deferredReads_(std::make_shared<DeferredReads>())
{
    saves_->owner = this;
}

WorkspaceRepository::~WorkspaceRepository()
{
    saves_->queued.reset();
    try {
        takeFinishedSave(true);
    } catch (const std::exception& e) {
        debugLine(QStringLiteral("workspace save failed: ") + errorText(e));
    }
}

// ---- the index form ----------------------------------------------------------

Json WorkspaceRepository::toJson(const StoredWorkspace& workspace)
{
    Json projects = Json::array();
    for (const ProjectPtr& project : workspace.projects)
        projects.push_back(project->toJson());
    Json threads = Json::array();
    for (const auto& [id, thread] : workspace.threads)
        threads.push_back(thread->toJson());
    Json documents = Json::array();
    for (const auto& [id, document] : workspace.documents)
        documents.push_back(json::toStd(id));
    Json out = Json::object();
    out["projects"] = std::move(projects);
    out["threads"] = std::move(threads);
    out["documents"] = std::move(documents);
    out["activeThreadId"] = workspace.activeThreadId ? Json(json::toStd(*workspace.activeThreadId)) : Json(nullptr);
    return out;
}

namespace {

using DocumentsReader = std::function<QList<DocumentPtr>(const QStringList& ids)>;

StoredWorkspacePtr buildFromIndex(const Json& index, const DocumentsReader& readDocuments,
                                  const WorkspaceRepository::ActiveThreadHook& activeThreadKnown = {})
{
    auto workspace = std::make_shared<StoredWorkspace>();
    if (const Json* projects = json::optArray(index, "projects"))
        for (const Json& entry : *projects)
            if (entry.is_object())
                workspace->projects.append(Project::fromJson(entry));
    if (workspace->projects.isEmpty())
        return nullptr;

    QHash<QString, qsizetype> threadPositions;
    if (const Json* threads = json::optArray(index, "threads")) {
        for (const Json& entry : *threads) {
            if (!entry.is_object())
                continue;
            ChatThreadPtr thread = ChatThread::fromJson(entry);
            const QString id = thread->id();
            putOrdered(workspace->threads, threadPositions, id, std::move(thread));
        }
    }

    // A written null is "no active thread", not a damaged index.
    if (const std::optional<QString> active = json::optString(index, "activeThreadId"))
        if (const auto at = threadPositions.constFind(*active); at != threadPositions.cend()) {
            workspace->activeThreadId = *active;
            if (activeThreadKnown)
                activeThreadKnown(workspace->threads[*at].second);
        }

    QStringList documentIds;
    if (const Json* documents = json::optArray(index, "documents"))
        for (const Json& entry : *documents)
            if (entry.is_string())
                documentIds.append(json::toQString(entry.get_ref<const std::string&>()));
    const QList<DocumentPtr> read = readDocuments(documentIds);
    QHash<QString, qsizetype> documentPositions;
    for (qsizetype i = 0; i < documentIds.size(); ++i)
        if (read[i])
            putOrdered(workspace->documents, documentPositions, documentIds[i], read[i]);
    return workspace;
}

} // namespace

StoredWorkspacePtr WorkspaceRepository::fromJson(const Json& index, const DocumentReader& readDocument)
{
    return buildFromIndex(index, [&readDocument](const QStringList& ids) {
        QList<DocumentPtr> documents;
        documents.reserve(ids.size());
        for (const QString& id : ids) {
            const std::optional<Json> stored = readDocument(id);
            documents.append(stored ? QuillDocument::fromJson(*stored) : DocumentPtr());
        }
        return documents;
    });
}

Json WorkspaceRepository::indexJson(const StoredWorkspace& workspace, ThreadJsonCache& known)
{
    ThreadJsonCache cache;
    cache.reserve(workspace.threads.size());
    Json threads = Json::array();
    for (const auto& [id, thread] : workspace.threads) {
        const auto it = known.constFind(id);
        Json form = it != known.constEnd() && it->first == thread ? it->second : thread->toJson();
        threads.push_back(form);
        cache.insert(id, {thread, std::move(form)});
    }
    known = std::move(cache);

    Json out = toJson(StoredWorkspace{workspace.projects, workspace.documents, {}, workspace.activeThreadId});
    out["threads"] = std::move(threads);
    return out;
}

// ---- loading -------------------------------------------------------------------

StoredWorkspacePtr WorkspaceRepository::load()
{
    savedDocuments_.clear();
    indexOnDisk_.reset();
    StoredWorkspacePtr result;
    if (StoredWorkspacePtr loaded = loadIndex()) {
        result = withoutUntouchedDemo(loaded);
        savedDocuments_.reserve(loaded->documents.size());
        for (const auto& [id, document] : loaded->documents)
            savedDocuments_.insert(id, document);
        indexOnDisk_ = *loaded;
    } else {
        auto [rebuilt, asRead] = recover();
        result = std::move(rebuilt);
        for (const auto& [id, document] : asRead)
            savedDocuments_.insert(id, document);
    }
    return result;
}

StoredWorkspacePtr WorkspaceRepository::loadIndex()
{
    const std::optional<Json> index = store_->readWorkspace();
    if (!index)
        return nullptr;
    try {
        // The open thread's documents are read first: what the first screen
        // shows of them can begin before the rest is read.
        QSet<QString> shown;
        const auto activeThreadKnown = [this, &shown](const ChatThreadPtr& thread) {
            if (thread->documentId())
                shown.insert(*thread->documentId());
            if (const std::optional<PanelTab>& tab = thread->activeTab(); tab && tab->documentId)
                shown.insert(*tab->documentId);
            if (activeThreadHook_)
                activeThreadHook_(thread);
        };
        return buildFromIndex(
            *index, [this, &shown](const QStringList& ids) { return readDocumentHeads(ids, shown); },
            activeThreadKnown);
    } catch (const std::exception& e) {
        debugLine(QStringLiteral("workspace index unreadable: ") + errorText(e));
        store_->setAside(kIndexName);
        return nullptr;
    }
}

namespace {

// Runs parts 0 to `parts` - 1 on this thread and on the workers free now.
// A worker busy with other work (the first screen's render) is not waited
// for: a job queued behind it would hold the whole read until it ends.
template<typename Part>
void runPartsNow(QThreadPool* pool, qsizetype parts, const Part& run)
{
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype p = next.fetch_add(1); p < parts; p = next.fetch_add(1))
            run(p);
    };
    // Each helper holds the semaphore it releases: this thread may go on
    // (and its frame end) while the helper is still inside the release.
    const auto finished = std::make_shared<QSemaphore>();
    int helpers = 0;
    for (qsizetype i = 1; i < parts && pool->tryStart([&work, finished] {
             work();
             finished->release();
         });
         ++i)
        ++helpers;
    work();
    finished->acquire(helpers);
}

} // namespace

// What reading deferred pages found, for the store of the interface thread:
// the stores of those reads that met a file they could not read now, or a
// newer format. A read sets a damaged file aside itself.
struct WorkspaceRepository::DeferredReads {
    std::mutex lock;
    std::vector<std::shared_ptr<LocalStore>> found;
};

QList<DocumentPtr> WorkspaceRepository::readDocumentHeads(const QStringList& ids, const QSet<QString>& first)
{
    // A store of each part's own (a store is one thread's), made here and
    // taken over here afterwards.
    const qsizetype parts = std::clamp<qsizetype>(ids.size() / 64, 1, std::max(1, QThread::idealThreadCount()));
    std::vector<std::unique_ptr<LocalStore>> stores;
    for (qsizetype p = 0; p < parts; ++p)
        stores.push_back(std::make_unique<LocalStore>(store_->root(), store_->options()));
    QList<DocumentPtr> documents(ids.size());
    std::vector<std::exception_ptr> errors(std::size_t(ids.size()));
    std::vector<bool> done(std::size_t(ids.size()), false);
    if (!first.isEmpty()) {
        QSet<QString> seen;
        QList<DocumentPtr> shown;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (!first.contains(ids[i]) || seen.contains(ids[i]))
                continue;
            seen.insert(ids[i]);
            done[std::size_t(i)] = true;
            try {
                documents[i] = deferredDocument(*stores.front(), ids[i]);
            } catch (...) {
                errors[std::size_t(i)] = std::current_exception();
            }
            if (documents[i])
                shown.append(documents[i]);
        }
        if (shownDocumentsHook_ && !shown.isEmpty())
            shownDocumentsHook_(shown);
    }
    const auto readPart = [&](qsizetype p) {
        for (qsizetype i = p; i < ids.size(); i += parts) {
            if (done[std::size_t(i)])
                continue;
            try {
                documents[i] = deferredDocument(*stores[std::size_t(p)], ids[i]);
            } catch (...) {
                errors[std::size_t(i)] = std::current_exception();
            }
        }
    };
    runPartsNow(backgroundPool(), parts, readPart);
    for (const std::unique_ptr<LocalStore>& store : stores)
        store_->adoptReadState(*store);
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
    return documents;
}

DocumentPtr WorkspaceRepository::deferredDocument(LocalStore& store, const QString& id)
{
    std::optional<LocalStore::DocumentHead> head = store.readDocumentHead(id);
    if (!head)
        return nullptr;
    // Members that may stand behind the pages in a file written elsewhere
    // are only known from the whole file.
    const bool complete = std::all_of(std::begin(kHeadMembers), std::end(kHeadMembers),
                                      [&](const char* key) { return head->object.contains(key); });
    if (head->whole || !complete) {
        if (!head->whole) {
            std::optional<Json> stored = store.readDocument(id);
            if (!stored)
                return nullptr;
            head->object = std::move(*stored);
        }
        return QuillDocument::fromJson(head->object);
    }
    const QString headId = json::toQString(head->object["id"].is_string() ? head->object["id"].get<std::string>() : std::string());
    auto pages = std::make_shared<const DeferredPages>(
        [root = store_->root(), options = store_->options(), id, headId,
         reads = std::weak_ptr<DeferredReads>(deferredReads_)]() -> PageList {
            auto own = std::make_shared<LocalStore>(root, options);
            // Its notice holder may end on the interface thread, which takes
            // over what this read found.
            if (QCoreApplication* app = QCoreApplication::instance())
                own->notices().moveToThread(app->thread());
            std::optional<Json> stored = own->readDocument(id);
            if (own->isReadOnly() || own->notices().value())
                if (const std::shared_ptr<DeferredReads> r = reads.lock()) {
                    const std::lock_guard lock(r->lock);
                    r->found.push_back(own);
                }
            try {
                if (!stored)
                    throw DocumentFormatException("its file is missing or cannot be read");
                const DocumentPtr full = QuillDocument::fromJson(*stored);
                if (full->id() != headId)
                    throw DocumentFormatException("its file now holds another document");
                return full->pages();
            } catch (const std::exception& e) {
                debugLine(QStringLiteral("document ") + id + QStringLiteral(" unreadable: ") + errorText(e));
                throw;
            }
        });
    return QuillDocument::fromHead(head->object, std::move(pages));
}

void WorkspaceRepository::adoptDeferredReads()
{
    std::vector<std::shared_ptr<LocalStore>> found;
    {
        const std::lock_guard lock(deferredReads_->lock);
        found.swap(deferredReads_->found);
    }
    for (const std::shared_ptr<LocalStore>& reader : found)
        store_->adoptReadState(*reader);
}

std::pair<StoredWorkspacePtr, QList<std::pair<QString, DocumentPtr>>> WorkspaceRepository::recover()
{
    // A document is kept under its own id, not under the name of its file
    // (the id's safe form: "a_b" for "a/b"), so that its first edit replaces
    // it instead of adding a second copy. Two files holding the same id keep
    // the one named after it; the other file is left alone.
    QList<std::pair<QString, DocumentPtr>> asRead;
    QHash<QString, qsizetype> positions;
    QHash<QString, QString> fileOf;
    for (const QString& fileId : store_->documentIds()) {
        const std::optional<Json> stored = store_->readDocument(fileId);
        if (!stored)
            continue;
        DocumentPtr document;
        try {
            document = QuillDocument::fromJson(*stored);
        } catch (const std::exception& e) {
            debugLine(QStringLiteral("document ") + fileId + QStringLiteral(" unreadable: ") + errorText(e));
            continue;
        }
        const QString id = document->id();
        if (const auto known = positions.constFind(id); known != positions.constEnd()) {
            const bool named = LocalStore::safeName(id) == fileId;
            debugLine(QStringLiteral("document ") + id + QStringLiteral(" is in two files; kept ")
                      + (named ? fileId : fileOf.value(id)));
            if (named) {
                asRead[*known].second = std::move(document);
                fileOf.insert(id, fileId);
            }
            continue;
        }
        positions.insert(id, asRead.size());
        fileOf.insert(id, fileId);
        asRead.append({id, std::move(document)});
    }
    const QStringList chatIds = store_->chatIds();
    if (asRead.isEmpty() && chatIds.isEmpty())
        return {nullptr, {}};

    auto workspace = std::make_shared<StoredWorkspace>();
    const ProjectPtr project = std::make_shared<const Project>(newId(), recoveredProjectName());
    workspace->projects.append(project);

    // The projects the documents name were in the lost index; file them under
    // the recovered project, where the notice says they are. Their objects
    // differ from the ones read, so the first save writes them with it.
    for (const auto& [id, document] : asRead)
        workspace->documents.append({id, document->copyWith(project->id())});

    for (const QString& id : chatIds) {
        const std::optional<DateTime> modified = store_->chatModifiedAt(id);
        if (!modified)
            continue;
        workspace->threads.append(
            {id, std::make_shared<const ChatThread>(id, project->id(), recoveredThreadTitle(), *modified, *modified)});
    }

    store_->notices().set(std::make_shared<IndexRecoveredNotice>(int(workspace->documents.size()),
                                                                 int(workspace->threads.size()), recoveredProjectName()));
    return {workspace, asRead};
}

// ---- saving --------------------------------------------------------------------

std::shared_ptr<WorkspaceRepository::SaveJob> WorkspaceRepository::planSave(StoredWorkspace workspace)
{
    adoptDeferredReads();
    auto job = std::make_shared<SaveJob>();
    const auto readFirst = [&job](const DocumentPtr& before) {
        if (before && !before->pagesRead())
            job->readFirst.append(before);
    };
    for (const auto& [id, document] : workspace.documents) {
        const auto saved = savedDocuments_.constFind(id);
        if (saved != savedDocuments_.constEnd() && saved->get() == document.get())
            continue;
        if (saved != savedDocuments_.constEnd())
            readFirst(*saved);
        job->writes.append({id, document});
    }

    // Documents that are gone stay listed until their file is deleted,
    // so that a failed deletion is tried again at the next save.
    QHash<QString, DocumentPtr>& next = job->next;
    next.reserve(workspace.documents.size());
    for (const auto& [id, document] : workspace.documents)
        next.insert(id, document);
    QList<QString> absent;
    for (auto it = savedDocuments_.constBegin(); it != savedDocuments_.constEnd(); ++it)
        if (!next.contains(it.key()))
            absent.append(it.key());
    if (!absent.isEmpty()) {
        // Only now the file names: on every save of a large workspace they
        // cost the interface thread milliseconds.
        QSet<QString> fileNames;
        fileNames.reserve(workspace.documents.size());
        for (const auto& [id, document] : workspace.documents)
            fileNames.insert(LocalStore::documentName(id));
        for (const QString& id : absent) {
            // An id that shares its file with a kept document (ids that
            // differ only in unsafe characters) must not take that file with it.
            if (fileNames.contains(LocalStore::documentName(id)))
                continue;
            job->gone.append(id);
            readFirst(savedDocuments_.value(id));
            next.insert(id, savedDocuments_.value(id));
        }
    }
    // Nothing new: the files stay as they are (a start, or a close, that
    // changed nothing rewrites nothing).
    if (job->writes.isEmpty() && job->gone.isEmpty() && indexOnDisk_ && sameIndex(*indexOnDisk_, workspace))
        return nullptr;
    job->workspace = std::move(workspace);
    job->threadJson = std::move(threadJson_);
    threadJson_.clear();
    return job;
}

void WorkspaceRepository::runSave(LocalStore& store, SaveJob& job)
{
    for (const DocumentPtr& document : job.readFirst)
        document->pages();
    try {
        for (const auto& [id, document] : job.writes) {
            job.tried.insert(LocalStore::documentName(id));
            store.writeDocument(id, JsonObjectText{document->toJsonText()});
        }
        job.documentsWritten = true;

        // The index goes before the deletions: an index on disk never lists
        // a document whose file is already gone.
        const Json index = indexJson(job.workspace, job.threadJson);
        job.tried.insert(LocalStore::workspaceName);
        store.writeWorkspace(index);
        job.indexWritten = !store.isReadOnly();

        for (const QString& id : job.gone) {
            job.tried.insert(LocalStore::documentName(id));
            store.deleteDocument(id);
            job.deleted.append(id);
        }
    } catch (const FileSystemException& e) {
        job.failure = e;
    } catch (...) {
        job.error = std::current_exception();
    }
}

void WorkspaceRepository::applySave(SaveJob& job)
{
    if (job.documentsWritten)
        savedDocuments_ = std::move(job.next);
    for (const QString& id : job.deleted)
        savedDocuments_.remove(id);
    // Known again only from an index this save wrote in full; a store that
    // left it unsaved may hold it back for a later save.
    if (job.indexWritten && !job.failure && !job.error && !job.unsaved.contains(LocalStore::workspaceName)
        && !store_->pendingWrites().contains(LocalStore::workspaceName))
        indexOnDisk_ = job.workspace;
    else
        indexOnDisk_.reset();
    threadJson_ = std::move(job.threadJson);
    if (job.failure)
        store_->saveFailed(*job.failure);
    if (job.error)
        std::rethrow_exception(job.error);
}

void WorkspaceRepository::save(const StoredWorkspace& workspace)
{
    saves_->queued.reset();
    try {
        takeFinishedSave(true);
    } catch (const std::exception& e) {
        // The timed save's own error: nobody else waits for it.
        debugLine(QStringLiteral("workspace save failed: ") + errorText(e));
    }
    const std::shared_ptr<SaveJob> job = planSave(workspace);
    if (!job)
        return;
    runSave(*store_, *job);
    applySave(*job);
}

void WorkspaceRepository::saveInBackground(StoredWorkspace workspace)
{
    if (saves_->running) {
        try {
            takeFinishedSave(false);
        } catch (const std::exception& e) {
            debugLine(QStringLiteral("workspace save failed: ") + errorText(e));
        }
    }
    if (saves_->running) {
        saves_->queued = std::move(workspace);
        return;
    }
    startSave(std::move(workspace));
}

bool WorkspaceRepository::saveUnderWay() const { return saves_->running || saves_->queued; }

void WorkspaceRepository::startSave(StoredWorkspace workspace)
{
    if (store_->isReadOnly()) {
        // Writes nothing; the store counts every write as unsaved, here.
        const std::shared_ptr<SaveJob> job = planSave(std::move(workspace));
        if (job) {
            runSave(*store_, *job);
            applySave(*job);
        }
        return;
    }
    std::shared_ptr<SaveJob> job = planSave(std::move(workspace));
    if (!job)
        return;
    saves_->running = job;
    // A store of the worker's own over the same folder: ours belongs to this
    // thread. The files go through the same temporary files and renames.
    backgroundPool()->start([root = store_->root(), job, saves = std::weak_ptr<Saves>(saves_)] {
        {
            LocalStore own(root);
            runSave(own, *job);
            job->unsaved = own.pendingWrites();
        }
        {
            const std::lock_guard lock(job->lock);
            job->finished = true;
        }
        job->finishedChanged.notify_all();
        detail::postToMainThread([saves] {
            if (const std::shared_ptr<Saves> s = saves.lock())
                s->owner->onSaveFinished();
        });
    });
}

void WorkspaceRepository::takeFinishedSave(bool wait)
{
    const std::shared_ptr<SaveJob> job = saves_->running;
    if (!job)
        return;
    {
        std::unique_lock lock(job->lock);
        if (wait)
            job->finishedChanged.wait(lock, [&] { return job->finished; });
        if (!job->finished)
            return;
    }
    saves_->running.reset();
    store_->adoptWrites(job->tried, job->unsaved);
    applySave(*job);
}

void WorkspaceRepository::onSaveFinished()
{
    // Nobody waits for a timed save: its error must not vanish, nor stop
    // the one that follows it.
    try {
        takeFinishedSave(false);
    } catch (const std::exception& e) {
        debugLine(QStringLiteral("workspace save failed: ") + errorText(e));
    }
    if (saves_->running || !saves_->queued)
        return;
    StoredWorkspace next = std::move(*saves_->queued);
    saves_->queued.reset();
    try {
        startSave(std::move(next));
    } catch (const std::exception& e) {
        debugLine(QStringLiteral("workspace save failed: ") + errorText(e));
    }
}

// ---- first run and sample content ------------------------------------------------

StoredWorkspacePtr firstRunWorkspace(const QString& projectName)
{
    auto workspace = std::make_shared<StoredWorkspace>();
    workspace->projects.append(std::make_shared<const Project>(newId(), projectName));
    return workspace;
}

StoredWorkspacePtr withoutUntouchedDemo(const StoredWorkspacePtr& workspace)
{
    if (!workspace)
        return nullptr;
    bool dropped = false;

    QList<std::pair<QString, ChatThreadPtr>> threads;
    for (const auto& entry : workspace->threads) {
        const ChatThread& thread = *entry.second;
        const char16_t* sample = sampleTitle(kSampleThreads, std::size(kSampleThreads), thread.id());
        if (sample && thread.title() == QStringView(sample) && thread.updatedAt() <= thread.createdAt()) {
            dropped = true;
            continue;
        }
        threads.append(entry);
    }

    QList<std::pair<QString, DocumentPtr>> documents;
    for (const auto& entry : workspace->documents) {
        const QuillDocument& document = *entry.second;
        if (isSampleDocument(document.id()) && document.metadata().updatedAt() <= document.metadata().createdAt()) {
            const bool used = std::any_of(threads.begin(), threads.end(),
                                          [&](const auto& t) { return worksOn(*t.second, document.id()); });
            if (!used) {
                dropped = true;
                continue;
            }
        }
        documents.append(entry);
    }

    QList<ProjectPtr> projects;
    for (const ProjectPtr& project : workspace->projects) {
        const char16_t* sample = sampleTitle(kSampleProjects, std::size(kSampleProjects), project->id());
        if (sample && project->name() == QStringView(sample)) {
            const bool used = std::any_of(threads.begin(), threads.end(),
                                          [&](const auto& t) { return t.second->projectId() == project->id(); })
                || std::any_of(documents.begin(), documents.end(),
                               [&](const auto& d) { return d.second->projectId() == project->id(); });
            if (!used) {
                dropped = true;
                continue;
            }
        }
        projects.append(project);
    }

    if (projects.isEmpty())
        return nullptr;
    if (!dropped)
        return workspace;
    auto out = std::make_shared<StoredWorkspace>();
    out->projects = std::move(projects);
    out->documents = std::move(documents);
    out->threads = std::move(threads);
    if (workspace->activeThreadId
        && std::any_of(out->threads.begin(), out->threads.end(),
                       [&](const auto& t) { return t.first == *workspace->activeThreadId; }))
        out->activeThreadId = workspace->activeThreadId;
    return out;
}

} // namespace quillory
