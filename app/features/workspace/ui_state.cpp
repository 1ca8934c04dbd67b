/*
 * Names the view enums and builds the successive versions of the window's state. copyWith takes
 * each given change or else the current value, then settles the overlay flag against the new
 * layout.
 */
#include "features/workspace/ui_state.h"

namespace quillory {

QString appSectionName(AppSection section)
{
    return section == AppSection::chat ? QStringLiteral("chat") : QStringLiteral("settings");
}

QString editorModeName(EditorMode mode)
{
    return mode == EditorMode::preview ? QStringLiteral("preview") : QStringLiteral("edit");
}

QString toString(AppSection section)
{
    return QStringLiteral("AppSection.") + appSectionName(section);
}

QString toString(EditorMode mode)
{
    return QStringLiteral("EditorMode.") + editorModeName(mode);
}

UiState::UiState(AppSection section, Preferences preferences, EditorMode editorMode, bool panelOpen, double panelWidth,
                 bool sidebarOpen, std::optional<QString> newChatProjectId)
    : section_(section),
      preferences_(std::move(preferences)),
      editorMode_(editorMode),
      panelOpen_(panelOpen),
      panelWidth_(panelWidth),
      sidebarOpen_(sidebarOpen),
      newChatProjectId_(std::move(newChatProjectId))
{
}

UiStatePtr UiState::copyWith(const UiStateChanges& c) const
{
    Preferences preferences = c.preferences.value_or(preferences_);
    // Restores the current locale over whatever the new preferences carry.
    preferences.locale = preferences_.locale;
    auto next = std::make_shared<UiState>(c.section.value_or(section_), std::move(preferences),
                                          c.editorMode.value_or(editorMode_), c.panelOpen.value_or(panelOpen_),
                                          c.panelWidth.value_or(panelWidth_), c.sidebarOpen.value_or(sidebarOpen_),
                                          c.newChatProjectId ? c.newChatProjectId() : newChatProjectId_);
    // The constructor does not take the drawer, room and overlay, so they are set before the
    // object is shared as const.
    next->sidebarDrawer_ = c.sidebarDrawer.value_or(sidebarDrawer_);
    next->room_ = c.room.value_or(room_);
    // Must follow the room and sidebar values, which panelFits reads from the new state. If the
    // sidebar is hidden and panelAlone turns true, a requested overlay is dropped and panelOpen
    // takes over.
    next->panelOverlay_ = c.panelOverlay.value_or(panelOverlay_) && !next->panelFits();
    return next;
}

} // namespace quillory
