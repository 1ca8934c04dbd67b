#pragma once

// The one place where the interface turns a user's intent into calls on the
// workspace, the view and viewer state, the chat sessions and the export.
// Made on demand around the container and dropped after use: it holds
// nothing else and reads every provider when an operation runs.
//
//   AppActions(container).undo();
//   spawn(AppActions(container).newDocument(), sink);   // asynchronous ones

#include "../tivex/src/interaction/tiv_context_menu_item.h"
#include "../tivex/src/tivex.h"
#include "core/async/async.h"
#include "features/agent/domain/source_reference.h"
#include "features/document/data/doc_templates.h"
#include "features/workspace/panel_tab.h"
#include "features/workspace/ui_state.h"
#include "ui/shortcuts/app_shortcut.h"

#include <QString>

#include <functional>
#include <optional>

namespace quillory {

class ProviderContainer;

class AppActions {
public:
    explicit AppActions(ProviderContainer& container) : container_(&container) {}

    // The new-chat view (with the project when given), then, after the next
    // frame, the composer takes the focus.
    void newChat(std::optional<QString> projectId = std::nullopt);
    void focusComposer();
    // The template picker over the navigator; the chosen template becomes a
    // document. Nothing without a navigator.
    Task<> newDocument();
    void createFromTemplate(const DocTemplate& docTemplate);
    void openChat(const QString& threadId);
    // After the confirmation, the chat goes with its archive and case file.
    Task<> deleteChat(QString threadId);
    // Saves the workspace and every chat now; false while the store still
    // holds unsaved writes.
    bool saveNow();
    void showPage(const QString& documentId, int page);
    void openReview(std::optional<QString> turnId = std::nullopt);
    void openTab(const PanelTab& tab);
    void openDocument(const QString& documentId);
    Task<> deleteDocument(QString documentId);
    void showSource(const QString& threadId, const SourceReference& reference);
    void setMode(EditorMode mode);
    void closeActiveTab();
    void undo();
    void redo();
    void toggleTheme();
    // Exports the active document, or tells the user to open one. (`export`
    // is a keyword.)
    Task<> export_();
    Task<> exportDocument(QString documentId);

    // The callback a shortcut runs, or none (stopAgent, undo, redo are bound
    // elsewhere). Asynchronous operations run detached, their failures go to
    // the debug output.
    std::function<void()> forShortcut(AppShortcut shortcut);

    // The window's shortcut map: every chord of every shortcut that has a
    // callback, in table order, so a chord two shortcuts share goes to the
    // later one.
    tivex::ShortcutMap shortcutMap();

    // The rows of the window's right-click menu, in order.
    QList<tivex::TivContextMenuItem> contextMenuItems();

private:
    ProviderContainer* container_;
};

} // namespace quillory
