/*
 * Carries out the user's and the shell's actions on the window by replacing the immutable UiState
 * with a changed copy. Each method fills in only the fields it changes, and copyWith carries the
 * rest over. Panel and sidebar actions first ask the current state what fits, then change either
 * the docked flags or the overlay flags, keeping the two overlays from covering each other.
 * Preference changes also go to the local store, when there is one.
 */
#include "features/workspace/ui_notifier.h"

#include "core/platform/file_system_exception.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/workspace_notifier.h"

#include <algorithm>

namespace quillory {

UiStatePtr UiNotifier::build(Ref& ref)
{
    store_ = ref.read(localStoreProvider);
    Preferences preferences;
    // Without a store, or with nothing stored, the default preferences apply.
    if (store_) {
        if (const std::optional<Json> stored = store_->readPreferences())
            preferences = Preferences::fromJson(*stored);
    }
    return std::make_shared<const UiState>(AppSection::chat, std::move(preferences));
}

void UiNotifier::showPanel()
{
    // panelOpen is set even when the panel must overlay, so it docks once the window makes room.
    UiStateChanges changes{.panelOpen = true};
    if (!state()->panelFits()) {
        changes.panelOverlay = true;
        changes.sidebarDrawer = false;
    }
    setState(state()->copyWith(changes));
}

void UiNotifier::openPanelBeside()
{
    setState(state()->copyWith({.panelOpen = true}));
}

void UiNotifier::togglePanel()
{
    if (state()->panelFits()) {
        setState(state()->copyWith({.panelOpen = !state()->panelOpen()}));
        return;
    }
    // Here the panel has no room, so panelOpen says nothing about visibility and the overlay flag
    // decides.
    if (state()->panelOverlay()) {
        closePanelOverlay();
        return;
    }
    showPanel();
}

void UiNotifier::closePanelOverlay()
{
    if (state()->panelOverlay())
        setState(state()->copyWith({.panelOverlay = false}));
}

void UiNotifier::toggleSidebar()
{
    if (!state()->room().sidebar) {
        const bool open = !state()->sidebarDrawer();
        UiStateChanges changes{.sidebarDrawer = open};
        // Only opening the drawer displaces the panel; closing it leaves the panel's flag alone.
        if (open)
            changes.panelOverlay = false;
        setState(state()->copyWith(changes));
        return;
    }
    // Showing the column can take the panel's room: if the panel fits only alone, it disappears
    // while panelOpen stays true, and returns when the sidebar is hidden again.
    setState(state()->copyWith({.sidebarOpen = !state()->sidebarOpen(), .sidebarDrawer = false}));
}

void UiNotifier::closeSidebarDrawer()
{
    if (state()->sidebarDrawer())
        setState(state()->copyWith({.sidebarDrawer = false}));
}

void UiNotifier::setWindowRoom(const WindowRoom& room)
{
    // Every setState gives observers a new object, so an unchanged report must stop here.
    if (state()->room() == room)
        return;
    UiStateChanges changes{.room = room};
    if (room.sidebar)
        changes.sidebarDrawer = false;
    setState(state()->copyWith(changes));
}

void UiNotifier::setEditorMode(EditorMode mode)
{
    setState(state()->copyWith({.editorMode = mode}));
}

void UiNotifier::show(AppSection section)
{
    UiStateChanges changes{.section = section, .sidebarDrawer = false};
    if (section != AppSection::chat)
        changes.panelOverlay = false;
    setState(state()->copyWith(changes));
}

void UiNotifier::openThread(const std::optional<QString>& threadId)
{
    ref().notifier(workspaceProvider)->selectThread(threadId);
    show(AppSection::chat);
}

void UiNotifier::newChat(const std::optional<QString>& projectId)
{
    ref().notifier(workspaceProvider)->selectThread(std::nullopt);
    UiStateChanges changes{.section = AppSection::chat, .sidebarDrawer = false, .panelOverlay = false};
    // An unset function means keep the project, so it is set only when an id was given.
    if (projectId)
        changes.newChatProjectId = [projectId] { return projectId; };
    setState(state()->copyWith(changes));
}

void UiNotifier::setNewChatProject(const std::optional<QString>& projectId)
{
    // Unlike in newChat, none is passed on here and clears the project.
    setState(state()->copyWith({.newChatProjectId = [projectId] { return projectId; }}));
}

void UiNotifier::setPreferences(const Preferences& preferences)
{
    // The state is replaced first because savePreferences writes what the state holds, including
    // the locale that copyWith retained.
    setState(state()->copyWith({.preferences = preferences}));
    savePreferences();
}

void UiNotifier::setThemeMode(ThemeMode mode)
{
    Preferences preferences = state()->preferences();
    preferences.themeMode = mode;
    setPreferences(preferences);
}

void UiNotifier::toggleTheme(Brightness shown)
{
    setThemeMode(shown == Brightness::dark ? ThemeMode::light : ThemeMode::dark);
}

void UiNotifier::resizePanel(double delta)
{
    // From a width of 600, a delta of 600 gives 1100 and a delta of -300 gives 360.
    const double width = std::clamp(state()->panelWidth() + delta, UiState::kMinPanelWidth, UiState::kMaxPanelWidth);
    setState(state()->copyWith({.panelWidth = width}));
}

void UiNotifier::savePreferences()
{
    if (!store_)
        return;
    try {
        store_->writePreferences(state()->preferences().toJson());
    } catch (const FileSystemException& error) {
        // The choice stays in effect; it is lost at the next start.
        store_->saveFailed(error);
    }
}

const NotifierProvider<UiNotifier> uiProvider;

} // namespace quillory
