#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// What the main area shows.
enum class AppSection { chat, settings };
// What the side panel shows of the active document.
enum class EditorMode { preview, edit };
// The theme choice; system follows the operating system.
enum class ThemeMode { system, light, dark };

// "chat", "settings" / "preview", "edit" / "system", "light", "dark".
QString appSectionName(AppSection section);
QString editorModeName(EditorMode mode);
QString themeModeName(ThemeMode mode);
// The mode whose name equals `name` exactly, else none.
std::optional<ThemeMode> themeModeFromName(QStringView name);
// Diagnostic text forms: "AppSection.chat", "EditorMode.preview".
QString toString(AppSection section);
QString toString(EditorMode mode);

class UiState;
using UiStatePtr = std::shared_ptr<const UiState>;

// What UiState::copyWith replaces; the locale never changes.
// newChatProjectId, which may become none, is a function yielding the value.
struct UiStateChanges {
    std::optional<AppSection> section = {};
    std::optional<ThemeMode> themeMode = {};
    std::optional<EditorMode> editorMode = {};
    std::optional<bool> panelOpen = {};
    std::optional<double> panelWidth = {};
    std::optional<bool> sidebarOpen = {};
    std::function<std::optional<QString>()> newChatProjectId = {};
};

// What the window shows. Immutable; no equality of its own: every operation
// of UiNotifier gives a new object, and observers hear of each one.
class UiState {
public:
    static constexpr double kDefaultPanelWidth = 600;
    static constexpr double kMinPanelWidth = 360;
    static constexpr double kMaxPanelWidth = 1100;

    explicit UiState(AppSection section = AppSection::chat, ThemeMode themeMode = ThemeMode::system,
                     EditorMode editorMode = EditorMode::preview, bool panelOpen = true,
                     double panelWidth = kDefaultPanelWidth, bool sidebarOpen = true,
                     std::optional<QString> newChatProjectId = std::nullopt);

    AppSection section() const { return section_; }
    ThemeMode themeMode() const { return themeMode_; }
    // Always Italian.
    const QString& locale() const { return locale_; }
    EditorMode editorMode() const { return editorMode_; }
    bool panelOpen() const { return panelOpen_; }
    double panelWidth() const { return panelWidth_; }
    bool sidebarOpen() const { return sidebarOpen_; }
    const std::optional<QString>& newChatProjectId() const { return newChatProjectId_; }

    UiStatePtr copyWith(const UiStateChanges& changes) const;

private:
    AppSection section_;
    ThemeMode themeMode_;
    QString locale_;
    EditorMode editorMode_;
    bool panelOpen_;
    double panelWidth_;
    bool sidebarOpen_;
    std::optional<QString> newChatProjectId_;
};

} // namespace quillory
