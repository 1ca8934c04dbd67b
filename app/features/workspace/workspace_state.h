#pragma once

#include "features/document/model/quill_document.h"
#include "features/workspace/chat_thread.h"
#include "features/workspace/doc_history.h"
#include "features/workspace/id_map.h"
#include "features/workspace/project.h"
#include "features/workspace/stored_workspace.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class WorkspaceState;
using WorkspaceStatePtr = std::shared_ptr<const WorkspaceState>;

using DocumentMap = IdMap<DocumentPtr>;
using ThreadMap = IdMap<ChatThreadPtr>;
using HistoryMap = IdMap<DocHistoryPtr>;

// What WorkspaceState::copyWith replaces. An empty field keeps the value;
// activeThreadId, which may become none, is a function yielding the new value.
struct WorkspaceStateChanges {
    std::optional<QList<ProjectPtr>> projects = {};
    std::optional<DocumentMap> documents = {};
    std::optional<ThreadMap> threads = {};
    std::function<std::optional<QString>()> activeThreadId = {};
    std::optional<HistoryMap> histories = {};
};

// The whole in-memory workspace: projects, documents, threads, the open
// thread and the undo histories (never stored). Immutable; no equality of
// its own: a change builds a new state around the one map or list it
// changes, and every untouched entry stays the same object, which is how
// the save and the review trigger tell changed documents.
class WorkspaceState {
public:
    WorkspaceState(QList<ProjectPtr> projects, DocumentMap documents, ThreadMap threads,
                   std::optional<QString> activeThreadId, HistoryMap histories = {});

    // The stored part as loaded; no histories.
    static WorkspaceStatePtr fromStored(const StoredWorkspace& stored);
    // The part the repository writes; shares every value.
    StoredWorkspace toStored() const;

    const QList<ProjectPtr>& projects() const { return projects_; }
    const DocumentMap& documents() const { return documents_; }
    const ThreadMap& threads() const { return threads_; }
    const std::optional<QString>& activeThreadId() const { return activeThreadId_; }
    const HistoryMap& histories() const { return histories_; }

    WorkspaceStatePtr copyWith(WorkspaceStateChanges changes) const;

    // The thread of activeThreadId; null when absent or unknown.
    ChatThreadPtr activeThread() const;
    // The active thread's bound document; null without one.
    DocumentPtr activeDocument() const;
    // The first project with the id, or null.
    ProjectPtr project(const QString& projectId) const;
    ProjectPtr projectOf(const QuillDocument& document) const { return project(document.projectId()); }
    // In map order.
    QList<DocumentPtr> documentsIn(const QString& projectId) const;
    // Newest updatedAt first; equal times keep map order.
    QList<ChatThreadPtr> threadsIn(const QString& projectId) const;
    // The document's history, or the one shared empty history.
    const DocHistoryPtr& historyOf(const QString& documentId) const;

private:
    QList<ProjectPtr> projects_;
    DocumentMap documents_;
    ThreadMap threads_;
    std::optional<QString> activeThreadId_;
    HistoryMap histories_;
};

} // namespace quillory
