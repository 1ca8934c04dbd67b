#include "ui/shell/app_shell.h"

#include "core/platform/debug_output.h"
#include "features/agent/session/agent_controller.h"
#include "features/agent/session/chat_preload.h"
#include "features/agent/whatsapp/whatsapp_bridge.h"
#include "features/agent/whatsapp/whatsapp_provider.h"
#include "features/document/render/render_providers.h"
#include "features/storage/local_store_provider.h"
#include "features/workspace/review/document_review_providers.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "features/workspace/workspace_preload.h"
#include "ui/chat/empty_thread.h"
#include "ui/chat/new_chat_view.h"
#include "ui/chat/transcript/transcript_row.h"
#include "ui/common/color_role.h"
#include "ui/pdf/pdf_page_view.h"
#include "ui/settings/settings_view.h"
#include "l10n/l10n_provider.h"
#include "ui/common/accessible_role.h"
#include "ui/shell/activity_region.h"
#include "ui/shell/panel_overlay.h"
#include "ui/shell/resize_handle.h"
#include "ui/shell/shell_preload.h"
#include "ui/shell/sidebar_drawer.h"
#include "ui/shell/slide.h"
#include "ui/shell/view_switcher.h"
#include "ui/sidebar/app_sidebar.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace quillory {

namespace {

// The area name the side panel reports for its active tab.
QString areaOf(std::optional<PanelTabKind> kind)
{
    if (!kind)
        return QStringLiteral("chat");
    switch (*kind) {
    case PanelTabKind::preview:
        return QStringLiteral("document");
    case PanelTabKind::review:
        return QStringLiteral("review");
    case PanelTabKind::library:
        return QStringLiteral("library");
    case PanelTabKind::source:
        return QStringLiteral("sources");
    case PanelTabKind::log:
        break;
    }
    return QStringLiteral("chat");
}

// The 1-pixel line between the sidebar and the main area.
class VerticalDivider : public QWidget {
public:
    explicit VerticalDivider(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SidebarDivider"));
        setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colorOf(ColorRole::border)); }
};

// Diagnostics for benchmarks only, switched on by the environment: a line on
// standard error once the workspace itself is on screen.
constexpr const char* reportWorkspacePaintedVariable = "QUILLORY_DIAG_WORKSPACE_PAINTED";

QByteArray residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0);
    return "?";
}

template<typename W>
W* enclosing(QWidget* widget, const QWidget* within)
{
    for (; widget && widget != within; widget = widget->parentWidget())
        if (auto* found = dynamic_cast<W*>(widget))
            return found;
    return nullptr;
}

} // namespace

// Tells when the workspace is painted, not the frame before it: the sidebar,
// the chat (its messages, or the empty or new chat) and, when the panel
// shows the preview, its pages with their images. Watches paint events
// only until then.
class AppShell::PaintReport : public QObject {
public:
    explicit PaintReport(AppShell* shell) : shell_(shell) { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || done_ || !object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        if (!shell_->isAncestorOf(widget))
            return false;
        if (shell_->sidebar_->isAncestorOf(widget))
            sidebar_ = true;
        else if (shell_->mainRegion_->isAncestorOf(widget))
            chat_ = chat_ || enclosing<TranscriptRow>(widget, shell_->mainRegion_)
                    || enclosing<EmptyThread>(widget, shell_->mainRegion_)
                    || enclosing<NewChatView>(widget, shell_->mainRegion_);
        else if (shell_->panel_->isAncestorOf(widget))
            // Settled: the pages on show have their images, so this paint draws them.
            if (PdfPageView* view = enclosing<PdfPageView>(widget, shell_->panel_))
                preview_ = preview_ || view->isSettled();
        const bool wantsPreview = shell_->panel_->target() > 0 && shell_->threadId_
                                  && shell_->activeTabKind_ == PanelTabKind::preview;
        if ((sidebar_ || shell_->sidebar_->target() == 0) && chat_ && (preview_ || !wantsPreview)) {
            done_ = true;
            std::fprintf(stderr, "quillory: workspace painted, resident %s kB\n", residentKilobytes().constData());
            std::fflush(stderr);
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }

private:
    AppShell* shell_;
    bool sidebar_ = false;
    bool chat_ = false;
    bool preview_ = false;
    bool done_ = false;
};

AppShell::Columns AppShell::columnsFor(int windowWidth, const UiState& ui, bool hasActiveThread)
{
    Columns columns;
    columns.sidebar = ui.sidebarOpen() && windowWidth >= sidebarMinWindow ? sidebarWidth : 0;
    const int room = windowWidth - columns.sidebar;
    if (ui.panelOpen() && ui.section() == AppSection::chat && hasActiveThread && room >= panelMinRoom) {
        // The stored width may be wider than the room; it is kept, only the shown width is cut.
        const double upper = room - mainMinWidth;
        columns.panel = int(std::clamp(ui.panelWidth(), double(panelMinWidth), upper));
    }
    return columns;
}

WindowRoom AppShell::roomFor(int windowWidth)
{
    return WindowRoom{.sidebar = windowWidth >= sidebarMinWindow,
                      .panelBesideSidebar = windowWidth - sidebarWidth >= panelMinRoom,
                      .panelAlone = windowWidth >= panelMinRoom};
}

AppShell::AppShell(ProviderContainer& container, QWidget* parent, ShellViews views)
    : QWidget(parent), container_(&container), views_(std::move(views))
{
    setObjectName(QStringLiteral("AppShell"));
    const std::shared_ptr<LocalStore> store = container.read(localStoreProvider);
    if (store && !container.exists(workspaceProvider)) {
        // The window's first frame waits for the workspace rather than show
        // an empty frame and then build everything at once in front of the
        // user, but not for longer than a user waits for a window without
        // wondering whether the start took.
        releaseFirstFrame_ = container.read(shellPreloadProvider)->holdFirstFrame();
        QTimer::singleShot(firstFrameHoldMs, this, [this] { releaseFirstFrame(); });
        constructing_ = true;
        spawn(preload(QPointer<AppShell>(this), store->root()), [](std::exception_ptr error) {
            debugLine(QStringLiteral("shell: ") + errorText(error));
        });
        constructing_ = false;
        return;
    }
    build();
}

AppShell::~AppShell()
{
    disconnect(bridgeChanged_);
    releaseFirstFrame();
}

void AppShell::releaseFirstFrame()
{
    if (releaseFirstFrame_)
        std::exchange(releaseFirstFrame_, {})();
}

Task<> AppShell::preload(QPointer<AppShell> shell, QString root)
{
    ProviderContainer& owner = *shell->container_;
    const QString assetRoot = owner.read(assetRootProvider);
    // The one the program began before the credentials were read, else one of its own.
    std::optional<Task<ShellPreload>> early = owner.read(shellPreloadProvider)->take(root, assetRoot);
    if (!early)
        early.emplace(preloadShell(root, assetRoot));
    ShellPreload first;
    try {
        Task<ShellPreload> reading = std::move(*early);
        first = co_await std::move(reading);
    } catch (...) {
        // The workspace then reads itself, on this thread, as it always could.
        debugLine(QStringLiteral("shell preload failed: ") + errorText(std::current_exception()));
    }
    if (!shell)
        co_return;
    ProviderContainer& container = *shell->container_;
    if (first.pdf)
        container.read(pdfPreloadProvider)->put(std::move(first.pdf));
    if (first.workspace && !container.exists(workspaceProvider))
        container.read(workspacePreloadProvider)->put(std::move(first.workspace));
    if (first.chat && !container.exists(agentProvider))
        container.read(chatPreloadProvider)->put(std::move(first.chat));
    // Read before the shell was even made: built on the next turn, once the
    // shell stands in its window. Every widget built before would be
    // re-styled once more by each frame the program wraps the shell in
    // (the application style sheet walks a reparented tree whole).
    if (shell->constructing_)
        QTimer::singleShot(0, shell, [shell] {
            if (shell && !shell->isLoaded())
                shell->build();
        });
    else
        shell->build();
}

void AppShell::build()
{
    ProviderContainer& container = *container_;
    // What lives as long as the shell: the workspace, the reviews the open
    // and the changed documents need, and the WhatsApp bridge (which starts
    // nothing by itself).
    reviews_ = container.listen(reviewAllDocumentsProvider, [](const bool*, const bool&) {});
    if (qEnvironmentVariableIsSet(reportWorkspacePaintedVariable))
        paintReport_ = std::make_unique<PaintReport>(this);
    buildRow();

    // Both watches report their first values before anything is laid out
    // or shown: the settings alone, without the open thread, would build
    // the new-chat view only to replace it at once.
    uiWatch_ = Watch(container, uiProvider, [this](const UiStatePtr& ui) { followUi(ui); });
    threadWatch_ = Watch(container, activeThreadProvider, [this](const ChatThreadPtr& thread) { followThread(thread); });
    watching_ = true;
    if (!reportRoom()) {
        relayout();
        followDrawer();
        followPanelOverlay();
        showMain();
    }
    bridgeWatch_ = Watch(container, whatsappProvider,
                         [this](const std::shared_ptr<WhatsappBridge>& bridge) { followBridge(bridge); });
    update();
    releaseFirstFrame();
    emit loaded();
}

// The row of the sidebar, the main area and the panel, with the divider and
// the handle between them, under the file drop when there is one.
void AppShell::buildRow()
{
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("AppShellRow"));
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new Slide(
        Slide::Anchor::left, [this](QWidget* parent) { return new AppSidebar(*container_, parent); }, body_);
    divider_ = new VerticalDivider(body_);
    switcher_ = new ViewSwitcher;
    mainRegion_ = new ActivityRegion(QStringLiteral("chat"), switcher_, body_);
    mainRegion_->setObjectName(QStringLiteral("MainArea"));
    handle_ = new ResizeHandle(
        [this](double delta) { container_->notifier(uiProvider)->resizePanel(delta); }, body_);
    panel_ = new Slide(Slide::Anchor::right, [this](QWidget* parent) {
        auto* region = new ActivityRegion(panelArea(), nullptr, parent);
        region->setChild(views_.sidePanel(*container_, region));
        region->setObjectName(QStringLiteral("PanelArea"));
        panelRegion_ = region;
        return region;
    }, body_);
    row->addWidget(sidebar_);
    row->addWidget(divider_);
    row->addWidget(mainRegion_, 1);
    row->addWidget(handle_);
    row->addWidget(panel_);

    QWidget* dropTarget = views_.fileDrop ? views_.fileDrop(*container_, body_) : body_;
    dropTarget->setParent(this);
    if (dropTarget != body_)
        body_ = dropTarget;
    body_->setGeometry(rect());
    body_->show();
}

void AppShell::followUi(const UiStatePtr& ui)
{
    ui_ = ui;
    if (!watching_)
        return;
    relayout();
    followDrawer();
    followPanelOverlay();
    showMain();
}

void AppShell::followThread(const ChatThreadPtr& thread)
{
    // Another chat opened (from the sidebar over the main area, or by a
    // new document): a choice, which closes that sidebar.
    // and so does the panel over it. The panel over the chat closes with
    // its last tab too.
    const std::optional<QString> before = threadId_;
    const qsizetype tabsBefore = tabCount_;
    threadId_ = thread ? std::optional<QString>(thread->id()) : std::nullopt;
    tabCount_ = thread ? thread->tabs().size() : 0;
    if (watching_ && before != threadId_) {
        container_->notifier(uiProvider)->closeSidebarDrawer();
        container_->notifier(uiProvider)->closePanelOverlay();
    } else if (watching_ && tabsBefore > 0 && tabCount_ == 0) {
        container_->notifier(uiProvider)->closePanelOverlay();
    }
    activeTabKind_ = thread && thread->activeTab() ? std::optional<PanelTabKind>(thread->activeTab()->kind)
                                                   : std::nullopt;
    if (!watching_)
        return;
    if (panelRegion_)
        panelRegion_->setArea(panelArea());
    if (overlayRegion_)
        overlayRegion_->setArea(panelArea());
    relayout();
    followPanelOverlay();
    showMain();
}

QString AppShell::panelArea() const
{
    return threadId_ ? areaOf(activeTabKind_) : QStringLiteral("chat");
}

void AppShell::relayout()
{
    // Before the window gives the shell its width there is nothing to lay
    // out: columns sized for a placeholder width would slide in afterwards
    // instead of standing there at once.
    if (!ui_ || !sidebar_ || !sized_)
        return;
    const Columns columns = columnsFor(width(), *ui_, threadId_.has_value());
    sidebar_->setTarget(columns.sidebar);
    divider_->setVisible(columns.sidebar > 0);
    handle_->setVisible(columns.panel > 0);
    panel_->setTarget(columns.panel);
}

bool AppShell::reportRoom()
{
    if (!sized_ || !sidebar_ || !ui_ || ui_->room() == roomFor(width()))
        return false;
    // The new state lays the shell out.
    container_->notifier(uiProvider)->setWindowRoom(roomFor(width()));
    return true;
}

void AppShell::followDrawer()
{
    if (!ui_ || !sidebar_)
        return;
    const bool open = ui_->sidebarDrawer() && !ui_->room().sidebar;
    if (!open && !drawer_)
        return;
    if (!drawer_) {
        drawer_ = new SidebarDrawer([this](QWidget* parent) { return new AppSidebar(*container_, parent); },
                                    [this] { container_->notifier(uiProvider)->closeSidebarDrawer(); }, this);
    }
    drawer_->setOpen(open);
    // The pairing overlay stays above everything.
    if (open && overlay_)
        overlay_->raise();
}

void AppShell::followPanelOverlay()
{
    if (!ui_ || !mainRegion_)
        return;
    const bool open = ui_->panelOverlay() && ui_->section() == AppSection::chat && threadId_.has_value();
    if (!open && !panelOverlay_)
        return;
    if (!panelOverlay_) {
        panelOverlay_ = new PanelOverlay(
            [this](QWidget* parent) {
                auto* region = new ActivityRegion(panelArea(), nullptr, parent);
                region->setObjectName(QStringLiteral("PanelOverlayArea"));
                // Over the chat it stands apart from the rest: a region a reader
                // names (the role first: naming it makes its interface).
                AccessibleRole::set(region, QAccessible::Section);
                region->setAccessibleName(container_->read(l10nProvider)->sidePanelRegion());
                region->setChild(views_.sidePanel(*container_, region));
                overlayRegion_ = region;
                return region;
            },
            [this] { container_->notifier(uiProvider)->closePanelOverlay(); }, this);
        panelOverlay_->setCovered(mainRegion_);
    }
    if (!open && ui_->panelFits() && panelOverlay_->isOpen()) {
        // Room beside the chat: the panel stands there now, as panelOpen says.
        panelOverlay_->closeAtOnce();
        return;
    }
    panelOverlay_->setOpen(open, ui_->panelWidth());
    // The pairing overlay stays above everything.
    if (open && overlay_)
        overlay_->raise();
}

void AppShell::showMain()
{
    if (!ui_ || !switcher_)
        return;
    ProviderContainer& container = *container_;
    if (ui_->section() == AppSection::settings) {
        mainRegion_->setArea(appSectionName(AppSection::settings));
        switcher_->present(QStringLiteral("settings"),
                           [&container](QWidget* parent) { return new SettingsView(container, parent); });
        return;
    }
    mainRegion_->setArea(appSectionName(AppSection::chat));
    if (!threadId_) {
        switcher_->present(QStringLiteral("new"),
                           [this, &container](QWidget* parent) { return views_.newChat(container, parent); });
        return;
    }
    const QString id = *threadId_;
    switcher_->present(id, [this, &container, id](QWidget* parent) { return views_.chat(container, id, parent); });
}

void AppShell::followBridge(const std::shared_ptr<WhatsappBridge>& bridge)
{
    disconnect(bridgeChanged_);
    bridge_ = bridge;
    if (bridge_)
        bridgeChanged_ = connect(bridge_.get(), &WhatsappBridge::changed, this, &AppShell::refreshOverlay);
    refreshOverlay();
}

void AppShell::refreshOverlay()
{
    const bool wanted = bridge_ && bridge_->showPairing() && !bridge_->ready();
    if (!wanted) {
        if (overlay_) {
            overlay_->hide();
            overlay_->deleteLater();
            overlay_ = nullptr;
        }
        return;
    }
    if (overlay_ || !views_.pairingOverlay)
        return;
    overlay_ = views_.pairingOverlay(*container_, bridge_);
    overlay_->setParent(this);
    overlay_->setGeometry(rect());
    overlay_->show();
    overlay_->raise();
}

void AppShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sized_ = true;
    if (body_)
        body_->setGeometry(rect());
    if (overlay_)
        overlay_->setGeometry(rect());
    if (drawer_)
        drawer_->setGeometry(rect());
    // A window that got room for the sidebar's column closes the sidebar
    // over the main area, and the columns follow the new state; a width
    // within the same room only moves the columns.
    if (!reportRoom())
        relayout();
}

void AppShell::paintEvent(QPaintEvent*)
{
    // The empty frame while the workspace is read.
    QPainter(this).fillRect(rect(), colorOf(isLoaded() ? ColorRole::surface : ColorRole::canvas));
}

} // namespace quillory
