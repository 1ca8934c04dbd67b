#pragma once

#include "core/async/scheduler.h"
#include "core/state/providers.h"
#include "features/document/data/doc_templates.h"
#include "features/document/service/doc_operation.h"
#include "features/document/service/document_service.h"
#include "features/workspace/workspace_repository.h"
#include "features/workspace/workspace_state.h"
#include "l10n/app_localizations.h"
#include "l10n/model_labels.h"

#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillory {

// The only writer of the workspace. Every operation builds a new state from
// the current one and replaces it at most once; operations on an unknown
// thread or document leave the state as it was, and only apply fails.
//
// After every replacement (and once after the first build) the state is
// saved 300 ms after the last change, and every document whose object is new
// is handed to the service review (reviewRequestProvider). A load is not a
// change: the documents as read are reviewed only once something shows them.
class WorkspaceNotifier : public Notifier<WorkspaceStatePtr> {
public:
    static constexpr std::int64_t kSaveDelayMs = 300;
    // Project colours, ARGB, taken in turn.
    static constexpr std::array<std::uint32_t, 6> kProjectPalette{0xFF4A7CFF, 0xFF10B981, 0xFFF59E0B,
                                                                  0xFFEC4899, 0xFF8B5CF6, 0xFF06B6D4};

    WorkspaceStatePtr build(Ref& ref) override;

    // Applies the operations to the document (default: the active thread's)
    // and records one undo step under the label (default: the label of the
    // first operation). Throws DocumentOperationException, noDocument when
    // there is no such document; then nothing changes. An empty list changes
    // nothing and records nothing.
    void apply(const std::vector<DocOperation>& operations, std::optional<QString> documentId = std::nullopt,
               std::optional<QString> label = std::nullopt);
    // Puts the version in place of the document of its id, as an undo step.
    void restore(const DocumentPtr& version, const QString& label);
    // Steps the active document back or forward; the step's label, or none.
    std::optional<QString> undo();
    std::optional<QString> redo();

    // Adds the document (no undo step) and opens its preview in the thread
    // (default: the active one).
    void addDocument(const DocumentPtr& document, std::optional<QString> threadId = std::nullopt);
    // A copy with a new id and the title marked as a copy, in the active thread.
    void duplicate(const QString& documentId);
    // Removes the document, its history and its preview tabs.
    void deleteDocument(const QString& documentId);
    // The template's document in the active thread's project (else the first).
    DocumentPtr createFromTemplate(const DocTemplate& docTemplate);

    // A new thread, made active. Title default: the localised new-chat text.
    ChatThreadPtr createThread(const QString& projectId, std::optional<QString> title = std::nullopt,
                               std::optional<QString> documentId = std::nullopt);
    void selectThread(const std::optional<QString>& threadId);
    void touchThread(const QString& threadId);
    // Trimmed; a blank title keeps the old one.
    void renameThread(const QString& threadId, const QString& title);
    void deleteThread(const QString& threadId);

    ProjectPtr createProject(const QString& name);

    void openTab(const PanelTab& tab, std::optional<QString> threadId = std::nullopt);
    void closeTab(const PanelTab& tab);
    void activateTab(const PanelTab& tab);

    // Cancels the pending save and saves now (nothing without a store),
    // after the save under way, if any.
    void flush();
    // A timed save is being written by a worker, or waits for the one that is.
    bool saveUnderWay() const { return repository_ && repository_->saveUnderWay(); }

    // A save is waiting for its timer.
    bool savePending() const { return saveTimer_.isActive(); }

    // The ids of the documents added or given a new version since the
    // workspace was read (removed ones stay listed).
    const QSet<QString>& changedSinceLoad() const { return changedSinceLoad_; }

private:
    void onReplaced(const WorkspaceState* previous, const WorkspaceState& next);
    void scheduleSave();
    void commitStep(const WorkspaceStatePtr& current, const DocumentPtr& before, const DocumentPtr& after,
                    const QString& label);
    Ptr<AppLocalizations> texts() const;

    std::unique_ptr<WorkspaceRepository> repository_;
    Ptr<DocumentService> service_;
    TimerHandle saveTimer_;
    QSet<QString> changedSinceLoad_;
};

extern const NotifierProvider<WorkspaceNotifier> workspaceProvider;

// The active thread; observers are told when it is another object.
extern const Provider<ChatThreadPtr> activeThreadProvider;

// The undo and redo label facts of one operation.
OperationLabelFacts operationLabelFacts(const DocOperation& operation);

} // namespace quillory
