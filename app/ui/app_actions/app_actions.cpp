/*
 * Carries out the application's commands by reading the current state from the container and
 * calling the notifiers that change it. Commands that wait for a dialog or an export are
 * coroutines in the anonymous namespace, and the AppActions methods pass them the container
 * pointer and any id. forShortcut() and contextMenuItems() wrap the commands in callbacks, which
 * shortcutMap() binds to key sequences for the shortcuts. Callbacks and running tasks hold the
 * bare container pointer, so the container must outlive them. Commands that open a tab do so in
 * the workspace first and show the panel afterwards.
 */
#include "ui/app_actions/app_actions.h"

#include "core/platform/debug_output.h"
#include "core/state/app_exception.h"
#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/active_document_provider.h"
#include "features/workspace/review/review_turn_notifier.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/viewer/viewer_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_action_ports.h"
#include "ui/app_actions/composer_focus.h"
#include "ui/app_actions/confirm_delete_dialog.h"
#include "ui/app_actions/panel_tab_specs.h"
#include "ui/app_actions/template_picker.h"
#include "ui/common/app_messenger.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/document/synced_text_field.h"

#include <QTimer>

namespace quillory {

namespace {

Ptr<AppLocalizations> texts(ProviderContainer& c) { return c.read(l10nProvider); }

// Detached work started by a shortcut or a menu row: its failure must not
// vanish.
void detach(Task<> task)
{
    spawn(std::move(task), [](std::exception_ptr error) {
        debugLine(QStringLiteral("application action failed: ") + errorText(error));
    });
}

// The coroutines take the container by pointer: the AppActions value that
// started them is usually a temporary that is gone by the first suspension.

Task<> newDocumentIn(ProviderContainer* c)
{
    // Without a navigator there is nothing to show the picker on, so the command ends quietly.
    QPointer<QWidget> navigator = navigatorKey().current();
    if (!navigator)
        co_return;
    const std::optional<DocTemplate> chosen = co_await pickTemplate(navigator);
    // A fresh AppActions is built from the pointer after the wait; an empty choice creates
    // nothing.
    if (chosen)
        AppActions(*c).createFromTemplate(*chosen);
}

Task<> deleteChatIn(ProviderContainer* c, QString threadId)
{
    // An id that is no longer in the workspace gives a null thread, and the user is not asked
    // about a chat that is already gone.
    const ChatThreadPtr thread = c->read(workspaceProvider)->threads().value(threadId);
    if (!thread)
        co_return;
    const Ptr<AppLocalizations> l10n = texts(*c);
    QString title = l10n->confirmDeleteTitle(thread->title());
    QString body = l10n->deleteChatBody();
    const bool confirmed = co_await confirmDelete(navigatorKey().current(), std::move(title), std::move(body));
    if (!confirmed)
        co_return;
    // The sessions port removes the chat together with its archive and case file. The workspace's
    // own deletion is the fallback when the provider holds no port.
    if (auto sessions = c->read(chatSessionsProvider))
        sessions->deleteChat(threadId);
    else
        c->notifier(workspaceProvider)->deleteThread(threadId);
}

Task<> deleteDocumentIn(ProviderContainer* c, QString documentId)
{
    const DocumentPtr document = c->read(workspaceProvider)->documents().value(documentId);
    if (!document)
        co_return;
    // The notice names the title as it was when the user was asked.
    const QString title = document->metadata().title();
    // Held across the wait, so the notice afterwards comes from the same localizations as the
    // question.
    const Ptr<AppLocalizations> l10n = texts(*c);
    QString question = l10n->confirmDeleteTitle(title);
    QString body = l10n->deleteDocumentBody();
    const bool confirmed = co_await confirmDelete(navigatorKey().current(), std::move(question), std::move(body));
    if (!confirmed)
        co_return;
    c->notifier(workspaceProvider)->deleteDocument(documentId);
    toast(l10n->deletedDocument(title));
}

Task<> exportDocumentIn(ProviderContainer* c, QString documentId)
{
    const DocumentPtr document = c->read(workspaceProvider)->documents().value(documentId);
    if (!document)
        co_return;
    const Ptr<AppLocalizations> l10n = texts(*c);
    const DocumentExport exporter = c->read(documentExportProvider);
    std::optional<QString> path;
    std::exception_ptr failure;
    // Failures are caught here rather than left to detach(), which would log them without telling
    // the user. They are kept in a variable and dealt with once the handler has ended.
    try {
        // An empty exporter takes the same path as a failed export: logged, then reported by a
        // notice.
        if (!exporter)
            throw AppException(QStringLiteral("no export service"));
        path = co_await exporter(document);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The error's detail goes to the debug output, while the notice carries a general text.
        writeDebugOutput(QStringLiteral("Quillory export: ") + errorText(failure));
        toast(l10n->exportFailed(l10n->unexpectedError()));
        co_return;
    }
    // No path and no failure means that the save dialog was cancelled, which needs no notice.
    if (path)
        toast(l10n->exportedTo(*path));
}

Task<> exportActiveIn(ProviderContainer* c)
{
    const DocumentPtr document = c->read(workspaceProvider)->activeDocument();
    if (!document) {
        toast(texts(*c)->exportNeedsDocument());
        co_return;
    }
    // Just the id is handed on; exportDocumentIn() looks the document up again and reports the
    // outcome itself.
    co_await exportDocumentIn(c, document->id());
}

} // namespace

void AppActions::newChat(std::optional<QString> projectId)
{
    container_->notifier(uiProvider)->newChat(projectId);
    // The composer of the new-chat view exists only after the next frame.
    QTimer::singleShot(0, &ComposerFocus::instance(), [] { ComposerFocus::instance().request(); });
}

void AppActions::focusComposer() { ComposerFocus::instance().request(); }

Task<> AppActions::newDocument() { return newDocumentIn(container_); }

void AppActions::createFromTemplate(const DocTemplate& docTemplate)
{
    auto workspace = container_->notifier(workspaceProvider);
    auto ui = container_->notifier(uiProvider);
    const WorkspaceStatePtr state = container_->read(workspaceProvider);
    // A document is created inside a chat, so one must be active first. With no active chat, the
    // project chosen for the new chat is used, else the first in the list: with projects A and B
    // and no choice, the chat goes into A.
    if (!state->activeThread()) {
        std::optional<QString> projectId = container_->read(uiProvider)->newChatProjectId();
        if (!projectId && !state->projects().isEmpty())
            projectId = state->projects().front()->id();
        // The workspace always holds a project; without one there is nowhere
        // to file the document.
        if (!projectId)
            return;
        workspace->createThread(*projectId, docTemplate.title);
        // The workspace is read again because state dates from before createThread(). This relies
        // on createThread() making the new chat the active one; the id in state would not be the
        // new chat's.
        ui->openThread(container_->read(workspaceProvider)->activeThreadId());
    }
    const DocumentPtr document = workspace->createFromTemplate(docTemplate);
    ui->setEditorMode(EditorMode::preview);
    ui->showPanel();
    // The panel is shown in preview mode even if no document came back; in that case the notice
    // alone is left out.
    if (document)
        toast(texts(*container_)->createdDocument(document->metadata().title()));
}

void AppActions::openChat(const QString& threadId) { container_->notifier(uiProvider)->openThread(threadId); }

Task<> AppActions::deleteChat(QString threadId) { return deleteChatIn(container_, std::move(threadId)); }

bool AppActions::saveNow()
{
    // Both flushes must come before the store is asked, or the answer would describe the state
    // before this save. The result is false when writes are still outstanding afterwards, and true
    // when there is no store at all.
    container_->notifier(workspaceProvider)->flush();
    if (auto sessions = container_->read(chatSessionsProvider))
        sessions->flush();
    const std::shared_ptr<LocalStore> store = container_->read(localStoreProvider);
    return !store || !store->hasUnsavedWrites();
}

void AppActions::showPage(const QString& documentId, int page)
{
    // Tabs belong to a chat, so without an active one there is nowhere to open the preview.
    if (!container_->read(workspaceProvider)->activeThread())
        return;
    container_->notifier(workspaceProvider)->openTab(PanelTab::preview(documentId));
    container_->notifier(viewerProvider)->revealFor(documentId, page);
    auto ui = container_->notifier(uiProvider);
    // Unlike openDocument(), this also leaves edit mode, so the requested page is shown in the
    // preview.
    ui->setEditorMode(EditorMode::preview);
    ui->showPanel();
}

void AppActions::openReview(std::optional<QString> turnId)
{
    // Set before the tab opens, so the review finds its turn already chosen. An empty turnId
    // replaces an earlier choice, and the value is set even when openTab() then does nothing for
    // want of an active chat.
    container_->notifier(reviewTurnProvider)->setState(turnId);
    openTab(PanelTab::ofKind(PanelTabKind::review));
}

void AppActions::openTab(const PanelTab& tab)
{
    if (!container_->read(workspaceProvider)->activeThread())
        return;
    container_->notifier(workspaceProvider)->openTab(tab);
    container_->notifier(uiProvider)->showPanel();
}

void AppActions::openDocument(const QString& documentId) { openTab(PanelTab::preview(documentId)); }

Task<> AppActions::deleteDocument(QString documentId) { return deleteDocumentIn(container_, std::move(documentId)); }

void AppActions::showSource(const QString& threadId, const SourceReference& reference)
{
    const WorkspaceStatePtr state = container_->read(workspaceProvider);
    if (!state->threads().value(threadId))
        return;
    container_->notifier(workspaceProvider)
        ->openTab(PanelTab::source(reference.name, reference.page, reference.quote, reference.sourceHash), threadId);
    // The tab goes into the named chat, which need not be the one on screen. For a source of chat
    // B while chat A is active, the tab is opened in B and the panel is left as it is.
    if (state->activeThreadId() == threadId)
        container_->notifier(uiProvider)->showPanel();
}

void AppActions::setMode(EditorMode mode)
{
    const DocumentPtr document = container_->read(workspaceProvider)->activeDocument();
    if (!document)
        return;
    // Edit mode uses the preview tab too: the tab selects the document, and the editor mode set
    // below decides how it is presented.
    container_->notifier(workspaceProvider)->openTab(PanelTab::preview(document->id()));
    auto ui = container_->notifier(uiProvider);
    ui->setEditorMode(mode);
    ui->showPanel();
}

void AppActions::closeActiveTab()
{
    const ChatThreadPtr thread = container_->read(workspaceProvider)->activeThread();
    // The tab is dereferenced below, so a chat without an active tab has to stop here as well as a
    // missing chat.
    if (!thread || !thread->activeTab())
        return;
    container_->notifier(workspaceProvider)->closeTab(*thread->activeTab());
}

void AppActions::undo()
{
    // The typing not yet committed is the newest step: it goes first.
    SyncedTextField::closeBursts();
    // The label names the step taken back; without one there was nothing to undo, and no notice
    // appears.
    if (const std::optional<QString> label = container_->notifier(workspaceProvider)->undo())
        toast(texts(*container_)->undidStep(*label));
}

void AppActions::redo()
{
    // Typing not yet committed is newer than anything to redo.
    SyncedTextField::closeBursts();
    if (const std::optional<QString> label = container_->notifier(workspaceProvider)->redo())
        toast(texts(*container_)->redidStep(*label));
}

void AppActions::toggleTheme()
{
    if (!navigatorKey().current())
        return;
    // The brightness in effect now is passed along, so the notifier can toggle from what is on
    // screen.
    container_->notifier(uiProvider)->toggleTheme(ThemeController::instance().current().brightness);
}

Task<> AppActions::export_() { return exportActiveIn(container_); }

Task<> AppActions::exportDocument(QString documentId) { return exportDocumentIn(container_, std::move(documentId)); }

std::function<void()> AppActions::forShortcut(AppShortcut shortcut)
{
    // The callbacks capture the container pointer and not this, because they usually outlive the
    // AppActions value that made them.
    ProviderContainer* c = container_;
    switch (shortcut) {
    case AppShortcut::newChat:
        return [c] {
            // Looked up when the shortcut fires, not when the map is built, so the new chat joins
            // the project of whichever chat is active at that moment.
            const ChatThreadPtr thread = c->read(workspaceProvider)->activeThread();
            AppActions(*c).newChat(thread ? std::optional<QString>(thread->projectId()) : std::nullopt);
        };
    case AppShortcut::newDocument: return [c] { detach(AppActions(*c).newDocument()); };
    case AppShortcut::focusPrompt: return [c] { AppActions(*c).focusComposer(); };
    // An empty function means there is no application-wide action. shortcutMap() leaves such
    // shortcuts out, so the keys of this one and of undo and redo are not bound here.
    case AppShortcut::stopAgent: return {};
    case AppShortcut::export_: return [c] { detach(AppActions(*c).export_()); };
    case AppShortcut::undo: return {};
    case AppShortcut::redo: return {};
    case AppShortcut::preview: return [c] { AppActions(*c).setMode(EditorMode::preview); };
    case AppShortcut::edit: return [c] { AppActions(*c).setMode(EditorMode::edit); };
    case AppShortcut::previousPage: return [c] { c->notifier(viewerProvider)->previous(); };
    case AppShortcut::nextPage: return [c] { c->notifier(viewerProvider)->next(); };
    case AppShortcut::zoomIn: return [c] { c->notifier(viewerProvider)->zoomIn(); };
    case AppShortcut::zoomOut: return [c] { c->notifier(viewerProvider)->zoomOut(); };
    case AppShortcut::zoomReset: return [c] { c->notifier(viewerProvider)->setZoom(1.0); };
    case AppShortcut::libraryTab: return [c] { AppActions(*c).openTab(PanelTab::ofKind(PanelTabKind::library)); };
    case AppShortcut::reviewTab: return [c] { AppActions(*c).openReview(); };
    case AppShortcut::logTab: return [c] { AppActions(*c).openTab(PanelTab::ofKind(PanelTabKind::log)); };
    case AppShortcut::closeTab: return [c] { AppActions(*c).closeActiveTab(); };
    case AppShortcut::toggleSidebar: return [c] { c->notifier(uiProvider)->toggleSidebar(); };
    case AppShortcut::togglePanel: return [c] { c->notifier(uiProvider)->togglePanel(); };
    case AppShortcut::toggleTheme: return [c] { AppActions(*c).toggleTheme(); };
    }
    // A value not handled above also yields an empty function and so stays unbound.
    return {};
}

tivex::ShortcutMap AppActions::shortcutMap()
{
    tivex::ShortcutMap map;
    for (const AppShortcut shortcut : AppShortcut::values()) {
        std::function<void()> callback = forShortcut(shortcut);
        if (!callback)
            continue;
        // Each chord gets its own entry with the same callback, so a shortcut with two chords adds
        // two. If two shortcuts share a sequence, the later one in values() replaces the earlier.
        for (const ShortcutChord chord : shortcut.activators())
            map[sequenceOf(chord)] = callback;
    }
    return map;
}

QList<tivex::TivContextMenuItem> AppActions::contextMenuItems()
{
    using tivex::TivContextMenuItem;
    ProviderContainer* c = container_;
    const Ptr<AppLocalizations> l10n = texts(*c);
    // The labels are fixed when the list is built, so a change of language needs a new list, while
    // the callbacks read the state when tapped. The new-chat row passes no project, unlike the
    // shortcut, which takes that of the active chat.
    return {
        {.label = l10n->newChat(), .icon = glyphIcon(icons::penSquare), .onTap = [c] { AppActions(*c).newChat(); }},
        {.label = l10n->newDocument(), .icon = glyphIcon(icons::filePlus), .onTap = [c] { detach(AppActions(*c).newDocument()); }},
        {.label = l10n->exportPdf(), .icon = glyphIcon(icons::download), .onTap = [c] { detach(AppActions(*c).export_()); }},
        TivContextMenuItem::divider,
        {.label = l10n->reviewChanges(),
         .icon = glyphIcon(PanelTabKindUi::icon(PanelTabKind::review)),
         .onTap = [c] { AppActions(*c).openReview(); }},
        {.label = PanelTabKindUi::name(PanelTabKind::log, *l10n),
         .icon = glyphIcon(PanelTabKindUi::icon(PanelTabKind::log)),
         .onTap = [c] { AppActions(*c).openTab(PanelTab::ofKind(PanelTabKind::log)); }},
        {.label = l10n->toggleDarkMode(), .icon = glyphIcon(icons::moon), .onTap = [c] { AppActions(*c).toggleTheme(); }},
    };
}

} // namespace quillory
