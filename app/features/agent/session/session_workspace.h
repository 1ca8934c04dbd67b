#pragma once

#include "core/state/providers.h"
#include "features/document/model/quill_document.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quillory {

// What the agent session needs of the workspace, the view state and the
// viewer, in one narrow interface so that turns run (and are tested) without
// screens. The application binds it to the workspace, view and viewer
// notifiers; tests give their own.
class SessionWorkspace {
public:
    virtual ~SessionWorkspace() = default;

    // The ids of every chat thread, in the workspace's order.
    virtual QStringList threadIds() const = 0;
    virtual bool hasThread(const QString& threadId) const = 0;
    // A workspace document by id, or null.
    virtual DocumentPtr document(const QString& documentId) const = 0;
    virtual std::optional<QString> activeThreadId() const = 0;
    // The document shown in the side panel (the active thread's), or null.
    virtual DocumentPtr activeDocument() const = 0;
    // The viewer's page (from 1) when it knows at least one page, else none.
    virtual std::optional<int> viewerPage() const = 0;

    // Marks a thread as just used.
    virtual void touchThread(const QString& threadId) = 0;
    // Creates a thread in a project and returns its id.
    // title: none for a prompt that gives no title.
    virtual QString createThread(const QString& projectId, const std::optional<QString>& title,
        const std::optional<QString>& documentId) = 0;
    virtual void openThread(const QString& threadId) = 0;
    virtual void deleteThread(const QString& threadId) = 0;
    // Makes a stored version the document's current one as a new undo step;
    // nothing when the document no longer exists.
    virtual void restore(const DocumentPtr& version, const QString& undoLabel) = 0;

    // Opens (or focuses) a preview tab of the document in the thread's panel.
    virtual void openPreviewTab(const QString& threadId, const QString& documentId) = 0;
    // Asks the viewer for a page (from 1) of a document, now or when it opens it.
    virtual void revealFor(const QString& documentId, int page) = 0;
    // Preview mode and the side panel shown.
    virtual void showPreviewPanel() = 0;
};

// The workspace the session works on: the workspace, view and viewer
// notifiers of the same container (tests override it; null works too: the
// session then sees no threads and changes nothing outside itself).
extern const Provider<std::shared_ptr<SessionWorkspace>> sessionWorkspaceProvider;

} // namespace quillory
