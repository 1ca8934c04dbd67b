#pragma once

#include "features/workspace/preferences.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// What the main area shows.
enum class AppSection { chat, settings };
// What the side panel shows of the active document.
enum class EditorMode { preview, edit };

// "chat", "settings" / "preview", "edit".
QString appSectionName(AppSection section);
QString editorModeName(EditorMode mode);
// Diagnostic text forms: "AppSection.chat", "EditorMode.preview".
QString toString(AppSection section);
QString toString(EditorMode mode);

// What the window's width leaves room for, as the shell reports it: the
// sidebar's column, and the side panel's column beside the sidebar or
// without it. Until the shell knows its width there is room for all.
struct WindowRoom {
    bool sidebar = true;
    bool panelBesideSidebar = true;
    bool panelAlone = true;
    bool operator==(const WindowRoom&) const = default;
};

class UiState;
using UiStatePtr = std::shared_ptr<const UiState>;

// What UiState::copyWith replaces; the locale of new preferences is not
// taken: it never changes. newChatProjectId, which may become none, is a
// function yielding the value.
struct UiStateChanges {
    std::optional<AppSection> section = {};
    std::optional<Preferences> preferences = {};
    std::optional<EditorMode> editorMode = {};
    std::optional<bool> panelOpen = {};
    std::optional<double> panelWidth = {};
    std::optional<bool> sidebarOpen = {};
    std::optional<bool> sidebarDrawer = {};
    std::optional<bool> panelOverlay = {};
    std::optional<WindowRoom> room = {};
    std::function<std::optional<QString>()> newChatProjectId = {};
};

// What the window shows. Immutable; no equality of its own: every operation
// of UiNotifier gives a new object, and observers hear of each one.
class UiState {
public:
    static constexpr double kDefaultPanelWidth = 600;
    static constexpr double kMinPanelWidth = 360;
    static constexpr double kMaxPanelWidth = 1100;

    explicit UiState(AppSection section = AppSection::chat, Preferences preferences = {},
                     EditorMode editorMode = EditorMode::preview, bool panelOpen = true,
                     double panelWidth = kDefaultPanelWidth, bool sidebarOpen = true,
                     std::optional<QString> newChatProjectId = std::nullopt);

    AppSection section() const { return section_; }
    // What outlasts the run; the rest of the state starts at its defaults.
    const Preferences& preferences() const { return preferences_; }
    EditorMode editorMode() const { return editorMode_; }
    bool panelOpen() const { return panelOpen_; }
    double panelWidth() const { return panelWidth_; }
    // The user's choice for a window wide enough for the sidebar's column.
    bool sidebarOpen() const { return sidebarOpen_; }
    // In a window too narrow for its column, the sidebar is shown over the
    // main area on demand: this is that demand. Never outlives a run.
    bool sidebarDrawer() const { return sidebarDrawer_; }
    const WindowRoom& room() const { return room_; }
    // The sidebar stands in its column beside the main area.
    bool sidebarShown() const { return sidebarOpen_ && room_.sidebar; }
    // The side panel has room beside the main area at this width.
    bool panelFits() const { return sidebarShown() ? room_.panelBesideSidebar : room_.panelAlone; }
    // Where the panel has no room beside the main area, it is shown over it
    // on demand: this is that demand. It holds only while the panel does not
    // fit (a window that makes room docks the panel, as panelOpen says) and
    // never outlives a run.
    bool panelOverlay() const { return panelOverlay_; }
    // The panel is out for the user: beside the chat where it fits, else over it.
    bool panelShown() const { return panelFits() ? panelOpen_ : panelOverlay_; }
    const std::optional<QString>& newChatProjectId() const { return newChatProjectId_; }

    UiStatePtr copyWith(const UiStateChanges& changes) const;

private:
    AppSection section_;
    Preferences preferences_;
    EditorMode editorMode_;
    bool panelOpen_;
    double panelWidth_;
    bool sidebarOpen_;
    std::optional<QString> newChatProjectId_;
    bool sidebarDrawer_ = false;
    bool panelOverlay_ = false;
    WindowRoom room_;
};

} // namespace quillory
