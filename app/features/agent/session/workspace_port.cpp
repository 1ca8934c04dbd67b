/*
 * Adapts the workspace, ui and viewer notifiers of one container to the interface the agent
 * session works with. Queries read the provider's state anew on each call and nothing is cached
 * here, so two calls in a row can see different states. Commands go to the notifier concerned:
 * opening a thread or the panel to the ui, page reveals to the viewer, the rest to the workspace.
 */
#include "features/agent/session/session_workspace.h"

#include "features/workspace/panel_tab.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "features/workspace/workspace_notifier.h"

namespace quillory {

namespace {

// The session's view of the workspace, view and viewer notifiers of one container.
class NotifierWorkspace final : public SessionWorkspace {
public:
    explicit NotifierWorkspace(ProviderContainer& container) : c_(container) {}

    QStringList threadIds() const override
    {
        QStringList ids;
        for (const auto& [id, thread] : c_.read(workspaceProvider)->threads())
            ids << id;
        return ids;
    }
    bool hasThread(const QString& threadId) const override
    {
        return c_.read(workspaceProvider)->threads().contains(threadId);
    }
    DocumentPtr document(const QString& documentId) const override
    {
        return c_.read(workspaceProvider)->documents().value(documentId);
    }
    std::optional<QString> activeThreadId() const override { return c_.read(workspaceProvider)->activeThreadId(); }
    DocumentPtr activeDocument() const override { return c_.read(workspaceProvider)->activeDocument(); }
    std::optional<int> viewerPage() const override
    {
        // One state serves both reads, so the page and the page count belong together.
        const auto viewer = c_.read(viewerProvider);
        // Without pages there is no current page, so the caller gets none instead of a number.
        if (viewer->pageCount() <= 0)
            return std::nullopt;
        return viewer->page();
    }

    void touchThread(const QString& threadId) override { c_.notifier(workspaceProvider)->touchThread(threadId); }
    QString createThread(const QString& projectId, const std::optional<QString>& title,
        const std::optional<QString>& documentId) override
    {
        return c_.notifier(workspaceProvider)->createThread(projectId, title, documentId)->id();
    }
    void openThread(const QString& threadId) override { c_.notifier(uiProvider)->openThread(threadId); }
    void deleteThread(const QString& threadId) override { c_.notifier(workspaceProvider)->deleteThread(threadId); }
    void restore(const DocumentPtr& version, const QString& undoLabel) override
    {
        c_.notifier(workspaceProvider)->restore(version, undoLabel);
    }
    void openPreviewTab(const QString& threadId, const QString& documentId) override
    {
        // The notifier takes the tab first and the thread second, the reverse of this method's
        // order.
        c_.notifier(workspaceProvider)->openTab(PanelTab::preview(documentId), threadId);
    }
    void revealFor(const QString& documentId, int page) override
    {
        c_.notifier(viewerProvider)->revealFor(documentId, page);
    }
    void showPreviewPanel() override
    {
        auto ui = c_.notifier(uiProvider);
        // The mode is set before the panel opens, so that it opens on the preview.
        ui->setEditorMode(EditorMode::preview);
        // The agent's own doing: where the panel has no room it does not
        // come over the reply being read.
        ui->openPanelBeside();
    }

private:
    // Not owned: the container has to outlive this object.
    ProviderContainer& c_;
};

} // namespace

// The adapter works on the container of the reference it is built with, so it sees that
// container's notifiers.
const Provider<std::shared_ptr<SessionWorkspace>> sessionWorkspaceProvider(
    [](Ref& ref) { return std::shared_ptr<SessionWorkspace>(std::make_shared<NotifierWorkspace>(ref.container())); });

} // namespace quillory
