#pragma once

// The single page of the window once access is granted: from left to right
// the sidebar, the main area (new chat, the active chat or the settings), the
// resize handle and the side panel, sized from the window width; all of it in
// the file-drop target, with the WhatsApp pairing overlay on top while a
// pairing is asked for. It keeps the review of every document running while
// it exists. It tells the view state what its width leaves room for; in a
// window too narrow for the sidebar's column the sidebar comes over the
// main area on demand (SidebarDrawer), and where the panel has no room
// beside the chat, the panel does (PanelOverlay).
//
// The workspace is read off the interface thread when the shell is first
// made: until it arrives the shell is an empty frame in the canvas colour,
// and the program's first frame waits for it (firstFrameHoldMs at most).
//
//   auto* shell = new AppShell(container);

#include "core/state/state.h"
#include "features/workspace/panel_tab.h"
#include "features/workspace/ui_state.h"
#include "ui/shell/activity_region.h"
#include "ui/shell/shell_views.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quillory {

class ActivityRegion;
class ChatThread;
class PanelOverlay;
class ResizeHandle;
class SidebarDrawer;
class Slide;
class ViewSwitcher;
class WhatsappBridge;

class AppShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int sidebarWidth = 260;
    // The narrowest window that shows the sidebar.
    static constexpr int sidebarMinWindow = 760;
    // The narrowest room beside the sidebar that shows the panel.
    static constexpr int panelMinRoom = 780;
    // What the panel always leaves to the main area.
    static constexpr int mainMinWidth = 420;
    static constexpr int panelMinWidth = 360;
    // How long the program's first frame waits at most for the workspace.
    static constexpr int firstFrameHoldMs = 1000;

    // The widths of the two sliding columns for a window width.
    struct Columns {
        int sidebar = 0;
        int panel = 0;
    };
    static Columns columnsFor(int windowWidth, const UiState& ui, bool hasActiveThread);
    // What a window width leaves room for.
    static WindowRoom roomFor(int windowWidth);

    explicit AppShell(ProviderContainer& container, QWidget* parent = nullptr, ShellViews views = ShellViews::standard());
    ~AppShell() override;

    // The workspace arrived and the layout stands.
    bool isLoaded() const { return body_ != nullptr; }

    Slide* sidebarSlide() const { return sidebar_; }
    Slide* panelSlide() const { return panel_; }
    QWidget* divider() const { return divider_; }
    ResizeHandle* resizeHandle() const { return handle_; }
    ActivityRegion* mainRegion() const { return mainRegion_; }
    ViewSwitcher* mainSwitcher() const { return switcher_; }
    // The region around the side panel while the panel is built.
    ActivityRegion* panelRegion() const { return panelRegion_; }
    QWidget* pairingOverlay() const { return overlay_; }
    // The sidebar over the main area in a narrow window, once asked for.
    SidebarDrawer* sidebarDrawer() const { return drawer_; }
    // The panel over the main area where it has no room beside it, once asked for.
    PanelOverlay* panelOverlay() const { return panelOverlay_; }
    // The region around the side panel over the main area while it is built.
    ActivityRegion* overlayRegion() const { return overlayRegion_; }

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class PaintReport;

    static Task<> preload(QPointer<AppShell> shell, QString root);
    void build();
    void buildRow();
    void followUi(const UiStatePtr& ui);
    void followThread(const std::shared_ptr<const ChatThread>& thread);
    void relayout();
    // Tells the view state what the width leaves room for; true when that changed it.
    bool reportRoom();
    void followDrawer();
    void followPanelOverlay();
    void showMain();
    void followBridge(const std::shared_ptr<WhatsappBridge>& bridge);
    void refreshOverlay();
    QString panelArea() const;
    void releaseFirstFrame();

    ProviderContainer* container_;
    ShellViews views_;
    // The window has given the shell its width.
    bool sized_ = false;
    bool watching_ = false;
    // Inside the constructor, where a workspace read already done lands.
    bool constructing_ = false;
    QWidget* body_ = nullptr;
    Slide* sidebar_ = nullptr;
    QWidget* divider_ = nullptr;
    ActivityRegion* mainRegion_ = nullptr;
    ViewSwitcher* switcher_ = nullptr;
    ResizeHandle* handle_ = nullptr;
    Slide* panel_ = nullptr;
    QPointer<ActivityRegion> panelRegion_;
    QPointer<QWidget> overlay_;
    SidebarDrawer* drawer_ = nullptr;
    PanelOverlay* panelOverlay_ = nullptr;
    QPointer<ActivityRegion> overlayRegion_;

    UiStatePtr ui_;
    std::optional<QString> threadId_;
    std::optional<PanelTabKind> activeTabKind_;
    qsizetype tabCount_ = 0;
    std::shared_ptr<WhatsappBridge> bridge_;
    QMetaObject::Connection bridgeChanged_;
    Subscription reviews_;
    Watch uiWatch_;
    Watch threadWatch_;
    Watch bridgeWatch_;
    std::unique_ptr<PaintReport> paintReport_;
    std::function<void()> releaseFirstFrame_;
};

} // namespace quillory
