#pragma once

#include "core/state/providers.h"
#include "core/theme/app_theme.h"
#include "features/storage/local_store.h"
#include "features/workspace/ui_state.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillory {

// The only writer of the view state. Only the preferences outlive a run:
// they are read from preferences.json at the first build and written on
// each change of them.
class UiNotifier : public Notifier<UiStatePtr> {
public:
    UiStatePtr build(Ref& ref) override;

    // The user asked for the panel: it opens beside the chat where it fits,
    // else over the main area (which closes the sidebar shown over it).
    void showPanel();
    // Opens the panel beside the chat only: where it does not fit, it waits
    // there for the window to make room and covers nothing. For what the
    // user did not ask for, as the agent showing a page.
    void openPanelBeside();
    // Where the panel fits beside the chat, shows or hides it there; else
    // opens or closes it over the main area.
    void togglePanel();
    void closePanelOverlay();
    // In a window with room for the sidebar's column, shows or hides it;
    // in a narrower one, opens or closes the sidebar over the main area
    // (which closes the panel shown over it).
    void toggleSidebar();
    void closeSidebarDrawer();
    // The shell's word on what its width leaves room for; a window wide
    // enough for the sidebar's column closes the sidebar shown over the main area.
    void setWindowRoom(const WindowRoom& room);
    void setEditorMode(EditorMode mode);
    // Also closes the sidebar shown over the main area: a choice was made;
    // the settings close the panel shown over the chat.
    void show(AppSection section);
    // Selects the thread in the workspace (an unknown id keeps the active
    // one), then shows the chat section.
    void openThread(const std::optional<QString>& threadId);
    // No open thread (the new-chat view) in the chat section, and nothing
    // over it; a project id replaces the new-chat project, none keeps it.
    void newChat(const std::optional<QString>& projectId = std::nullopt);
    void setNewChatProject(const std::optional<QString>& projectId);
    // Replaces the preferences (the locale stays), then writes them at once.
    void setPreferences(const Preferences& preferences);
    void setThemeMode(ThemeMode mode);
    // Light when the theme shown is dark, else dark.
    void toggleTheme(Brightness shown);
    // Adds the change to the width, within 360..1100.
    void resizePanel(double delta);

private:
    void savePreferences();

    std::shared_ptr<LocalStore> store_;
};

extern const NotifierProvider<UiNotifier> uiProvider;

} // namespace quillory
