#include "ui/chat/chat_header.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "features/agent/session/agent_controller.h"
#include "features/workspace/panel_tab.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_actions.h"
#include "ui/chat/chat_icons.h"
#include "ui/chat/choice_menu.h"
#include "ui/common/elided_label.h"
#include "ui/common/icons.h"
#include "ui/common/prompt_for_text.h"
#include "ui/common/toolbar_button.h"

#include <QHBoxLayout>

namespace quillory {

namespace {

void reportFailure(std::exception_ptr error)
{
    debugLine(QStringLiteral("chat menu: ") + errorText(error));
}

Task<> renameChat(QPointer<ChatHeader> header, ProviderContainer* container, QString threadId, QString title,
                  QString current)
{
    PromptOptions options{.initial = current};
    std::optional<QString> name = co_await promptForText(QPointer<QWidget>(header.data()), title, options);
    // The header (and with it the container it was built over) may be gone.
    if (!header || !name)
        co_return;
    container->notifier(workspaceProvider)->renameThread(threadId, *name);
}

} // namespace

ChatHeader::ChatHeader(ProviderContainer& container, ChatThreadPtr thread, QWidget* parent)
    : QWidget(parent), container_(container), thread_(std::move(thread))
{
    setObjectName(QStringLiteral("ChatHeader"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto l10n = container_.read(l10nProvider);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, 0, inset, 0);
    row->setSpacing(4);
    sidebar_ = new ToolbarButton({.icon = chat_icons::panelLeftOpen,
                                  .tooltip = l10n->chatShowSidebar(),
                                  .shortcut = AppShortcut::toggleSidebar,
                                  .onPressed = [this] { container_.notifier(uiProvider)->toggleSidebar(); }},
                                 this);
    sidebar_->setObjectName(QStringLiteral("ChatHeaderSidebar"));
    row->addWidget(sidebar_);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(6, 0, 0, 0);
    middle->setSpacing(8);
    title_ = new ElidedLabel({}, TextTheme::of().titleSmall.font(), this);
    title_->setObjectName(QStringLiteral("ChatHeaderTitle"));
    title_->setMaxLines(1);
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    project_ = new ElidedLabel({}, TextTheme::of().bodySmall.font(), this);
    project_->setObjectName(QStringLiteral("ChatHeaderProject"));
    project_->setMaxLines(1);
    project_->setTint(ColorRole::faint);
    project_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    menu_ = new ToolbarButton({.icon = chat_icons::ellipsis, .tooltip = l10n->chatActions(), .onPressed = [this] {
                                   openMenu();
                               }},
                              this);
    menu_->setObjectName(QStringLiteral("ChatHeaderMenu"));
    middle->addWidget(title_, 0, Qt::AlignVCenter);
    middle->addWidget(project_, 0, Qt::AlignVCenter);
    middle->addWidget(menu_, 0, Qt::AlignVCenter);
    middle->addStretch(1);
    row->addLayout(middle, 1);

    newChat_ = new ToolbarButton({}, this);
    newChat_->setObjectName(QStringLiteral("ChatHeaderNewChat"));
    panel_ = new ToolbarButton({}, this);
    panel_->setObjectName(QStringLiteral("ChatHeaderPanel"));
    row->addWidget(newChat_);
    row->addWidget(panel_);

    ui_.bind([](const UiStatePtr& ui) { return ui; }, [this](const UiStatePtr& ui) { showUi(ui); });
    ui_.watch(container_, uiProvider);
    setThread(thread_);
}

void ChatHeader::setThread(ChatThreadPtr thread)
{
    const bool projectChanged = !projectValue_ || !thread_ || !thread || thread->projectId() != thread_->projectId()
                                || !projectBinding_;
    thread_ = std::move(thread);
    title_->setText(thread_ ? thread_->title() : QString());
    if (projectChanged) {
        const QString projectId = thread_ ? thread_->projectId() : QString();
        projectBinding_ = std::make_unique<Binding<WorkspaceStatePtr>>();
        projectBinding_->bind([projectId](const WorkspaceStatePtr& s) { return s->project(projectId); },
                              [this](const ProjectPtr& p) { showProject(p); });
        projectBinding_->watch(container_, workspaceProvider);
    }
}

void ChatHeader::showUi(const UiStatePtr& ui)
{
    const auto l10n = container_.read(l10nProvider);
    // Below the sidebar's column the button stays: it opens the sidebar over the main area.
    sidebar_->setVisible(!ui->sidebarShown());
    // Beside the chat where it fits, else over it.
    const bool open = ui->panelShown();
    panel_->setProps({.icon = open ? icons::panelRightClose : icons::panelRightOpen,
                      .tooltip = open ? l10n->chatHidePanel() : l10n->chatShowPanel(),
                      .shortcut = AppShortcut::togglePanel,
                      .onPressed = [this] { container_.notifier(uiProvider)->togglePanel(); }});
}

void ChatHeader::showProject(const ProjectPtr& project)
{
    projectValue_ = project;
    const auto l10n = container_.read(l10nProvider);
    project_->setText(project ? project->name() : QString());
    const QString projectId = thread_ ? thread_->projectId() : QString();
    newChat_->setProps({.icon = chat_icons::squarePen,
                        .tooltip = project ? l10n->chatNewChatIn(project->name()) : l10n->newChat(),
                        .shortcut = AppShortcut::newChat,
                        .onPressed = [this, projectId] { AppActions(container_).newChat(projectId); }});
    refreshProjectRoom();
}

bool ChatHeader::showsProject() const { return !project_->isHidden(); }

void ChatHeader::refreshProjectRoom()
{
    const int inner = width() - 2 * inset;
    project_->setVisible(projectValue_ && inner >= projectFromWidth);
}

void ChatHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshProjectRoom();
}

ChoiceMenu* ChatHeader::openMenu()
{
    if (open_)
        return open_;
    const auto l10n = container_.read(l10nProvider);
    auto entry = [this](char32_t icon, QString label, QString value, Tint tint = ColorRole::muted) {
        return ChoiceRow{.icon = icon,
                         .iconTint = tint,
                         .label = std::move(label),
                         .onChoose = [self = QPointer<ChatHeader>(this), value] {
                             if (self)
                                 self->runEntry(value);
                         },
                         .value = value};
    };
    QList<ChoiceRow> rows{entry(icons::pencil, l10n->chatRename(), QStringLiteral("rename")),
                          entry(icons::terminal, l10n->chatDiagnostics(), QStringLiteral("log")),
                          entry(chat_icons::eraser, l10n->chatClear(), QStringLiteral("clear")),
                          ChoiceRow::separator(),
                          entry(icons::trash, l10n->chatDelete(), QStringLiteral("delete"), ColorRole::danger)};
    open_ = new ChoiceMenu(std::move(rows), menuIconSize, this);
    open_->popupBelow(menu_);
    return open_;
}

void ChatHeader::runEntry(const QString& value)
{
    if (!thread_)
        return;
    const QString id = thread_->id();
    if (value == QLatin1String("rename")) {
        const auto l10n = container_.read(l10nProvider);
        spawn(renameChat(QPointer<ChatHeader>(this), &container_, id, l10n->chatRenameTitle(), thread_->title()),
              reportFailure);
    } else if (value == QLatin1String("log")) {
        AppActions(container_).openTab(PanelTab::ofKind(PanelTabKind::log));
    } else if (value == QLatin1String("clear")) {
        container_.notifier(agentProvider)->clearConversation(id);
    } else if (value == QLatin1String("delete")) {
        spawn(AppActions(container_).deleteChat(id), reportFailure);
    }
}

} // namespace quillory
