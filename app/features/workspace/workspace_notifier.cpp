/*
 * Owns the workspace value and the edits to it: each edit reads the current state, derives a new
 * one and hands it to setState. The listener set up in build then runs onReplaced, which schedules
 * a delayed save and requests a review for each document that differs from the previous value.
 * Document edits go through commitStep, which records the earlier version for undo, while undo and
 * redo move along that history without adding to it. Loading happens once per build, from
 * preloaded data, the store or the first-run workspace.
 */
#include "features/workspace/workspace_notifier.h"

#include "core/platform/debug_output.h"
#include "features/document/service/overloaded.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/document_service_provider.h"
#include "features/workspace/first_run_workspace_provider.h"
#include "features/workspace/panel_tabs.h"
#include "features/workspace/review/review_request.h"
#include "features/workspace/workspace_documents.h"
#include "features/workspace/workspace_preload.h"
#include "features/workspace/workspace_threads.h"
#include "l10n/l10n_provider.h"

#include <limits>

namespace quillory {

namespace {

// Page indexes in operations are 64-bit while the label takes an int. Out-of-range values stop at
// the nearest int limit, as a plain cast could turn a huge index into an ordinary page number.
int clampedIndex(std::int64_t index)
{
    if (index < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (index > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(index);
}

// An operation without a block gives an empty type instead of dereferencing null.
QString blockType(const BlockPtr& block)
{
    return block ? block->type() : QString();
}

} // namespace

OperationLabelFacts operationLabelFacts(const DocOperation& operation)
{
    // One case per operation and none for the rest: a new operation does not
    // build until it has its label.
    using Kind = OperationLabelKind;
    return std::visit(
        Overloaded{
            [](const UpdateMetadata&) { return OperationLabelFacts{.kind = Kind::updateMetadata}; },
            [](const SetTheme&) { return OperationLabelFacts{.kind = Kind::setTheme}; },
            [](const InsertBlock& op) {
                return OperationLabelFacts{.kind = Kind::insertBlock, .blockType = blockType(op.block)};
            },
            [](const UpdateBlock& op) {
                return OperationLabelFacts{.kind = Kind::updateBlock, .blockType = blockType(op.block)};
            },
            [](const MoveBlock&) { return OperationLabelFacts{.kind = Kind::moveBlock}; },
            [](const RemoveBlock&) { return OperationLabelFacts{.kind = Kind::removeBlock}; },
            [](const ReplaceText& op) { return OperationLabelFacts{.kind = Kind::replaceText, .find = op.find}; },
            [](const AddPage&) { return OperationLabelFacts{.kind = Kind::addPage}; },
            [](const UpdatePage& op) {
                return OperationLabelFacts{.kind = Kind::updatePage, .pageIndex = clampedIndex(op.pageIndex)};
            },
            [](const MovePage& op) {
                // The label names the page by the position it leaves, not the one it moves to.
                return OperationLabelFacts{.kind = Kind::movePage, .pageIndex = clampedIndex(op.from)};
            },
            [](const DeletePage& op) {
                return OperationLabelFacts{.kind = Kind::deletePage, .pageIndex = clampedIndex(op.pageIndex)};
            },
        },
        operation);
}

WorkspaceStatePtr WorkspaceNotifier::build(Ref& ref)
{
    // A rebuild starts afresh: the pending save is cancelled and the earlier repository released
    // before the store is read again.
    saveTimer_.cancel();
    repository_.reset();
    service_ = ref.read(documentServiceProvider);

    StoredWorkspacePtr loaded;
    if (std::shared_ptr<LocalStore> store = ref.read(localStoreProvider)) {
        // Read already off the interface thread when the shell had it preloaded.
        if (std::shared_ptr<PreloadedWorkspace> preloaded = ref.read(workspacePreloadProvider)->take(store->root())) {
            // Has to come before rebind, which is handed the store pointer by move.
            store->adoptReadState(*preloaded->readStore);
            repository_ = std::move(preloaded->repository);
            repository_->rebind(std::move(store));
            loaded = preloaded->workspace;
        } else {
            repository_ = std::make_unique<WorkspaceRepository>(std::move(store));
            loaded = repository_->load();
        }
    }

    // From here on each replacement of the state passes through onReplaced, so the editing methods
    // below need not ask for a save or a review themselves.
    listenSelf([this](const WorkspaceStatePtr* previous, const WorkspaceStatePtr& next) {
        onReplaced(previous ? previous->get() : nullptr, *next);
    });
    // A disposed workspace drops its pending save; the shell flushes before.
    ref.onDispose([this] { saveTimer_.cancel(); });

    // Reached without a store, or when the repository had no workspace to load.
    if (!loaded)
        loaded = ref.read(firstRunWorkspaceProvider);
    return WorkspaceState::fromStored(*loaded);
}

void WorkspaceNotifier::onReplaced(const WorkspaceState* previous, const WorkspaceState& next)
{
    // Stands before the check of previous, so a first value is scheduled for saving although it
    // asks for no reviews.
    scheduleSave();

    // The workspace as read is no new version: rendering and sending every
    // document to the service at each start cost seconds of CPU and one
    // upload per document nobody changed. What is shown asks for its review.
    if (!previous)
        return;
    const ReviewRequest request = ref().read(reviewRequestProvider);
    ProviderContainer& container = ref().container();
    const auto& before = previous->documents().entries();
    const auto& after = next.documents().entries();
    // Walks only the new documents: a removed one asks for nothing, and an added one has a null
    // old value and so counts as changed.
    for (qsizetype i = 0; i < after.size(); ++i) {
        const auto& [id, document] = after[i];
        // Most changes keep every position: look there first.
        const DocumentPtr old = i < before.size() && before[i].first == id ? before[i].second
                                                                            : previous->documents().value(id);
        if (old == document)
            continue;
        changedSinceLoad_.insert(id);
        request(container, document);
    }
}

void WorkspaceNotifier::scheduleSave()
{
    if (!repository_)
        return;
    // The callback reads state() when it fires, not now, so the save holds whatever edits were
    // made during the delay.
    saveTimer_ = ref().scheduler().start(kSaveDelayMs, [this] {
        try {
            // The file work goes to a worker: on a busy disk its flushes
            // held the interface thread for tens of milliseconds. A test
            // that moves a clock of its own finds the save made as the
            // timer fires.
            if (!repository_ || !mounted())
                return;
            if (&ref().scheduler() == &Scheduler::system())
                repository_->saveInBackground(state()->toStored());
            else
                repository_->save(state()->toStored());
        } catch (const std::exception& error) {
            // Nobody waits for a timed save: the error must not vanish.
            debugLine(QStringLiteral("workspace save failed: %1").arg(QString::fromUtf8(error.what())));
        }
    });
}

// Saves at once on the calling thread, replacing the timed save. Unlike the timer's callback it
// catches nothing, so a failed write reaches the caller as an exception.
void WorkspaceNotifier::flush()
{
    saveTimer_.cancel();
    if (repository_ && mounted())
        repository_->save(state()->toStored());
}

Ptr<AppLocalizations> WorkspaceNotifier::texts() const
{
    return ref().read(l10nProvider);
}

// Records one undoable edit: the version being replaced goes onto the document's history with the
// label, and the new version and history are set together. Listeners thus never see the new
// document beside its old history.
void WorkspaceNotifier::commitStep(const WorkspaceStatePtr& current, const DocumentPtr& before,
                                   const DocumentPtr& after, const QString& label)
{
    const DocHistoryPtr history = current->historyOf(before->id())->pushed(before, label);
    setState(WorkspaceDocuments::committing(current, after, history));
}

// Runs the operations as one edit with one undo step, however many there are. Without an id it
// takes the active thread's document. Throws when no document is found.
void WorkspaceNotifier::apply(const std::vector<DocOperation>& operations, std::optional<QString> documentId,
                              std::optional<QString> label)
{
    const WorkspaceStatePtr current = state();
    if (!documentId) {
        if (const ChatThreadPtr thread = current->activeThread())
            documentId = thread->documentId();
    }
    const DocumentPtr document = documentId ? current->documents().value(*documentId) : DocumentPtr();
    if (!document)
        throw DocumentOperationException::noDocument();
    // Tested after the lookup, so an empty list still throws when there is no document, and before
    // front() below, which needs an element.
    if (operations.empty())
        return;

    // Throws before anything is replaced: the operations act on new values.
    const DocumentPtr next = service_->applyAll(document, operations);
    // Only the first operation names the step: an InsertBlock followed by a SetTheme is labelled
    // as an insertion.
    const QString text = label ? *label : ModelLabels(*texts()).operation(operationLabelFacts(operations.front()));
    commitStep(current, document, next, text);
}

// Makes an earlier version current as a new edit. The present version is pushed onto the history,
// so the restore can itself be undone.
void WorkspaceNotifier::restore(const DocumentPtr& version, const QString& label)
{
    const WorkspaceStatePtr current = state();
    const DocumentPtr present = current->documents().value(version->id());
    // A document deleted in the meantime is not brought back by one of its old versions.
    if (!present)
        return;
    commitStep(current, present, version, label);
}

// Steps the active document back and returns the label of the undone step, or nullopt when there
// is no active document or nothing to undo.
std::optional<QString> WorkspaceNotifier::undo()
{
    const WorkspaceStatePtr current = state();
    const DocumentPtr document = current->activeDocument();
    if (!document)
        return std::nullopt;
    auto step = current->historyOf(document->id())->undone(document);
    if (!step)
        return std::nullopt;
    // Sets the history that came with the step. Going through commitStep instead would push the
    // undo as a fresh edit.
    setState(WorkspaceDocuments::committing(current, step->document, step->history));
    return step->label;
}

// The counterpart of undo, with the same results when there is no document or no step.
std::optional<QString> WorkspaceNotifier::redo()
{
    const WorkspaceStatePtr current = state();
    const DocumentPtr document = current->activeDocument();
    if (!document)
        return std::nullopt;
    auto step = current->historyOf(document->id())->redone(document);
    if (!step)
        return std::nullopt;
    setState(WorkspaceDocuments::committing(current, step->document, step->history));
    return step->label;
}

void WorkspaceNotifier::addDocument(const DocumentPtr& document, std::optional<QString> threadId)
{
    const WorkspaceStatePtr current = state();
    // Without an explicit thread the active one gets the preview tab; if there is none either, the
    // document is only filed.
    setState(WorkspaceDocuments::addingDocument(current, document, threadId ? threadId : current->activeThreadId()));
}

// Copies by way of JSON, which allows the id to be swapped before the new document is built. The
// copy opens in the active thread through addDocument.
void WorkspaceNotifier::duplicate(const QString& documentId)
{
    const DocumentPtr document = state()->documents().value(documentId);
    if (!document)
        return;
    Json json = document->toJson();
    // Under the old id the copy would be stored in the original's place instead of beside it.
    json["id"] = json::toStd(newId());
    const DocumentPtr copy = QuillDocument::fromJson(json);
    // With the title Report and the text Copy this gives "Report (copy)".
    const QString title =
        QStringLiteral("%1 (%2)").arg(copy->metadata().title(), texts()->copy().toLower());
    addDocument(copy->copyWith(std::nullopt, copy->metadata().copyWith(title)));
}

void WorkspaceNotifier::deleteDocument(const QString& documentId)
{
    // The history goes along with the document, so undo cannot bring it back.
    setState(WorkspaceDocuments::removingDocument(state(), documentId));
}

DocumentPtr WorkspaceNotifier::createFromTemplate(const DocTemplate& docTemplate)
{
    const WorkspaceStatePtr current = state();
    const ChatThreadPtr thread = current->activeThread();
    const QString projectId = thread ? thread->projectId() : current->projects().front()->id();
    const DocumentPtr document = docTemplate.build(projectId);
    const WorkspaceStatePtr next =
        WorkspaceDocuments::addingDocument(current, document, thread ? std::optional(thread->id()) : std::nullopt);
    setState(next);
    // Taken from the new state rather than from the local document, because filing may have put a
    // copy with another project id in its place.
    return next->documents().value(document->id());
}

ChatThreadPtr WorkspaceNotifier::createThread(const QString& projectId, std::optional<QString> title,
                                              std::optional<QString> documentId)
{
    // Only a missing title gets the default text; an empty one is passed on as given.
    const ChatThreadPtr thread = newChat(documentId, newId(), projectId, title ? *title : texts()->newChat());
    setState(WorkspaceThreads::addingThread(state(), thread));
    return thread;
}

void WorkspaceNotifier::selectThread(const std::optional<QString>& threadId)
{
    setState(WorkspaceThreads::showingThread(state(), threadId));
}

// Moves the thread's updated time to now and changes nothing else in it.
void WorkspaceNotifier::touchThread(const QString& threadId)
{
    setState(WorkspaceThreads::changingThread(state(), threadId, [](const ChatThreadPtr& thread) {
        ChatThreadChanges changes;
        changes.updatedAt = DateTime::now();
        return thread->copyWith(changes);
    }));
}

void WorkspaceNotifier::renameThread(const QString& threadId, const QString& title)
{
    const QString trimmed = title.trimmed();
    setState(WorkspaceThreads::changingThread(state(), threadId, [&trimmed](const ChatThreadPtr& thread) {
        // A title of nothing but spaces keeps the old name: the same thread is handed back.
        if (trimmed.isEmpty())
            return thread;
        ChatThreadChanges changes;
        changes.title = trimmed;
        return thread->copyWith(changes);
    }));
}

void WorkspaceNotifier::deleteThread(const QString& threadId)
{
    setState(WorkspaceThreads::removingThread(state(), threadId));
}

ProjectPtr WorkspaceNotifier::createProject(const QString& name)
{
    const WorkspaceStatePtr current = state();
    const QString trimmed = name.trimmed();
    // The number of projects before this one picks the colour. Once there are as many projects as
    // colours the remainder is 0 and the first colour comes round again.
    const auto color = kProjectPalette[std::size_t(current->projects().size()) % kProjectPalette.size()];
    // A blank name falls back to the localized text for an untitled project.
    auto project = std::make_shared<const Project>(newId(), trimmed.isEmpty() ? texts()->untitledProject() : trimmed,
                                                   QString(), color);
    QList<ProjectPtr> projects = current->projects();
    projects.append(project);
    setState(current->copyWith({.projects = std::move(projects)}));
    return project;
}

void WorkspaceNotifier::openTab(const PanelTab& tab, std::optional<QString> threadId)
{
    const WorkspaceStatePtr current = state();
    // An explicit thread wins over the active one, so a tab can be opened in a thread that is not
    // shown.
    const std::optional<QString> id = threadId ? threadId : current->activeThreadId();
    if (!id)
        return;
    setState(WorkspaceThreads::changingThread(current, *id,
                                              [&tab](const ChatThreadPtr& t) { return PanelTabs::opening(t, tab); }));
}

// Acts on the active thread only; without one there is no panel to change. The same holds for
// activateTab.
void WorkspaceNotifier::closeTab(const PanelTab& tab)
{
    const WorkspaceStatePtr current = state();
    if (!current->activeThreadId())
        return;
    setState(WorkspaceThreads::changingThread(current, *current->activeThreadId(),
                                              [&tab](const ChatThreadPtr& t) { return PanelTabs::closing(t, tab); }));
}

void WorkspaceNotifier::activateTab(const PanelTab& tab)
{
    const WorkspaceStatePtr current = state();
    if (!current->activeThreadId())
        return;
    setState(WorkspaceThreads::changingThread(current, *current->activeThreadId(),
                                              [&tab](const ChatThreadPtr& t) { return PanelTabs::activating(t, tab); }));
}

const NotifierProvider<WorkspaceNotifier> workspaceProvider;

// Narrows the workspace to its active thread, so that dependents follow the thread and not every
// change elsewhere in the workspace.
const Provider<ChatThreadPtr> activeThreadProvider([](Ref& ref) {
    return ref.watch(workspaceProvider.select([](const WorkspaceStatePtr& s) { return s->activeThread(); }));
});

} // namespace quillory
