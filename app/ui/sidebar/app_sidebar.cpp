/*
 * Builds the sidebar's column and keeps it in step with the workspace and UI state. Two watches
 * store the latest state, then refresh the navigation rows and, where needed, relist the projects.
 * Relisting combines the workspace, the filter text and two sets of project ids into entries,
 * which a keyed list reconciles into sections; each section does the same for its chat rows. Taps
 * in a section come back through callbacks that change those sets and relist. The widgets have to
 * exist before the watches start, since the watch callbacks write to them.
 */
#include "ui/sidebar/app_sidebar.h"

#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "features/workspace/panel_tab.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_actions.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/keyed_list.h"
#include "ui/common/prompt_for_text.h"
#include "ui/common/scroll_page.h"
#include "ui/common/shell_icons.h"
#include "ui/common/tappable.h"
#include "ui/common/theme_watch.h"
#include "ui/common/toolbar_button.h"
#include "ui/sidebar/agent_status.h"
#include "ui/sidebar/chat_row.h"
#include "ui/sidebar/nav_row.h"
#include "ui/sidebar/project_row.h"
#include "ui/sidebar/update_button.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillory {

namespace {

// Takes the error of a task started with spawn(), which has no caller left to catch it, and writes
// it to the debug output; the sidebar itself shows nothing.
void reportSidebarLost(std::exception_ptr error)
{
    debugLine(QStringLiteral("sidebar: ") + errorText(error));
}

// The brand's square: 22 x 22 in the primary colour.
class Logo : public QWidget {
public:
    explicit Logo(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SidebarLogo"));
        setFixedSize(AppSidebar::logoSize, AppSidebar::logoSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(square, colorOf(ColorRole::primary));
    }
};

// A hairline across the sidebar.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colorOf(ColorRole::border)); }
};

// The compact text button under a project's chats ("Show more", "Show less").
class TextLink : public Tappable {
public:
    TextLink(std::function<void()> onTap, QWidget* parent) : Tappable(parent)
    {
        setObjectName(QStringLiteral("ShowMoreChats"));
        // Makes Qt repaint the link when the pointer enters or leaves, which the underMouse() test
        // in paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // The link takes focus by Tab but not by a click, so a click does not leave the focus fill
        // behind.
        setFocusPolicy(Qt::TabFocus);
        setFont(TextTheme::of().labelMedium.font());
        setOnTap(std::move(onTap));
        setTapKeys({.keys = {Qt::Key_Return, Qt::Key_Space}});
    }
    void setText(const QString& text)
    {
        text_ = text;
        // The size hint follows the text, so the layout has to ask again; update() covers a new
        // text of the same size.
        updateGeometry();
        update();
    }
    QString text() const { return text_; }
    QSize sizeHint() const override
    {
        // The 16 extra pixels are the 8 that paintEvent() leaves free on either side: a text 60
        // pixels wide asks for 76. Change both together.
        return {fontMetrics().horizontalAdvance(text_) + 16, fontMetrics().height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(shape, colorOf(ColorRole::hover));
        }
        p.setPen(colorOf(ColorRole::primary));
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    QString text_;
};

} // namespace

// ---- one project ---------------------------------------------------------------

ProjectSection::ProjectSection(ProviderContainer& container, Actions actions, QWidget* parent)
    : QWidget(parent), container_(&container), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("ProjectSection"));
    const auto l10n = container.read(l10nProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(1);
    // Starts with empty props; present() fills in the project's name and callbacks.
    row_ = new ProjectRow({}, *l10n, this);
    column->addWidget(row_);
    // Chat rows get a layout of their own, so the keyed list works apart from the project row
    // above and the texts below.
    chats_ = new QVBoxLayout;
    chats_->setContentsMargins(0, 0, 0, 0);
    chats_->setSpacing(1);
    column->addLayout(chats_);
    // Rows are matched by thread id. The create hook ignores its item, so a new row has no thread
    // until the update hook presents one.
    rows_ = std::make_unique<KeyedList<RowItem, ChatRow, QString>>(
        chats_, KeyedList<RowItem, ChatRow, QString>::Hooks{
                    .key = [](const RowItem& item) { return item.thread->id(); },
                    .create = [this](const RowItem&) { return new ChatRow(*container_); },
                    .update = [](ChatRow* row, const RowItem& item) { row->present(item.thread, item.selected); },
                });
    noChats_ = new ElidedLabel(l10n->noChats(), TextTheme::of().labelSmall.font(), this);
    noChats_->setObjectName(QStringLiteral("NoChats"));
    noChats_->setTint(ColorRole::muted);
    noChats_->setMaxLines(1);
    noChats_->setContentsMargins(ChatRow::titleIndent, 6, 0, 6);
    column->addWidget(noChats_);
    auto* link = new TextLink([this] {
        // The link is made once, so it reads projectId_ at the time of the tap, which is the
        // project presented last. An owner may leave the callback empty.
        if (actions_.toggleListing)
            actions_.toggleListing(projectId_);
    }, this);
    listing_ = link;
    auto* linkRow = new QHBoxLayout;
    // Takes off the 8 pixels TextLink pads its text with, so that the link's text starts at the
    // chat titles' indent.
    linkRow->setContentsMargins(ChatRow::titleIndent - 8, 0, 0, 0);
    linkRow->addWidget(listing_);
    linkRow->addStretch(1);
    column->addLayout(linkRow);
}

ProjectSection::~ProjectSection() = default;

QList<ChatRow*> ProjectSection::chatRows() const
{
    QList<ChatRow*> out;
    for (ChatRow* row : rows_->widgets())
        out.append(row);
    return out;
}

// Brings the whole section in line with one entry of the listing. It is called again for the same
// project at later relistings, so everything that can change is set here and not in the
// constructor.
void ProjectSection::present(const SidebarProject& entry, const std::optional<QString>& selectedThreadId)
{
    projectId_ = entry.project->id();
    // The callbacks below hold their own copy of the id and do not read the field.
    const QString id = projectId_;
    row_->setProps({.name = entry.project->name(),
                    .collapsed = entry.collapsed,
                    .onToggle = [this, id] {
                        if (actions_.toggle)
                            actions_.toggle(id);
                    },
                    .onNewChat = [this, id] { AppActions(*container_).newChat(id); }});
    QList<RowItem> items;
    // A collapsed project leaves the list empty, so reconciling leaves it no chat rows; an
    // expanded one lists just the threads the entry carries, which may be fewer than the project
    // has.
    if (!entry.collapsed)
        for (const ChatThreadPtr& thread : entry.threads)
            items.append({thread, selectedThreadId && thread->id() == *selectedThreadId});
    rows_->reconcile(items);
    noChats_->setVisible(!entry.collapsed && entry.noChats);
    // showingAll has three cases: no value means no link at all, false offers "Show more", true
    // offers "Show less". A collapsed project shows no link in any case.
    const bool offered = !entry.collapsed && entry.showingAll.has_value();
    if (offered) {
        const auto l10n = container_->read(l10nProvider);
        // TextLink is known only in this source, so the field has a wider type. The cast holds
        // because the constructor stores nothing but a TextLink there.
        static_cast<TextLink*>(listing_)->setText(*entry.showingAll ? l10n->showLessChats() : l10n->showMoreChats());
    }
    listing_->setVisible(offered);
}

// Renews the time texts in the rows that exist, without relisting; the sidebar's clock calls it.
void ProjectSection::refreshTimes()
{
    for (ChatRow* row : rows_->widgets())
        row->refreshTime();
}

// ---- the sidebar -----------------------------------------------------------------

AppSidebar::AppSidebar(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container), l10n_(container.read(l10nProvider))
{
    setObjectName(QStringLiteral("AppSidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 8);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    addNavigation(column);
    addProjectsCaption(column);
    addProjectList(column);
    addFooter(column);
    // Comes last because the callbacks set up there use the filter field, the navigation rows, the
    // settings button and the sections.
    follow();
}

QWidget* AppSidebar::buildHeader()
{
    const AppLocalizations& l10n = *l10n_;
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("SidebarHeader"));
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(6, 0, 0, 0);
    headerRow->setSpacing(10);
    auto* brand = new ElidedLabel(l10n.brandName(), TextTheme::of().titleSmall.font(), header);
    brand->setObjectName(QStringLiteral("SidebarBrand"));
    brand->setMaxLines(1);
    // The button only tells the UI notifier; the sidebar does not hide itself.
    hide_ = new ToolbarButton({.icon = shell_icons::panelLeftClose,
                               .tooltip = l10n.hideSidebar(),
                               .shortcut = AppShortcut::toggleSidebar,
                               .onPressed = [this] { container_->notifier(uiProvider)->toggleSidebar(); },
                               .size = buttonSize},
                              header);
    hide_->setObjectName(QStringLiteral("HideSidebar"));
    headerRow->addWidget(new Logo(header), 0, Qt::AlignVCenter);
    headerRow->addWidget(brand, 1, Qt::AlignVCenter);
    headerRow->addWidget(hide_, 0, Qt::AlignVCenter);
    return header;
}

void AppSidebar::addNavigation(QVBoxLayout* column)
{
    const AppLocalizations& l10n = *l10n_;
    // The four rows start with empty props, and refreshNav() fills them once both the workspace
    // and the UI state are known.
    newChat_ = new NavRow({}, this);
    newChat_->setObjectName(QStringLiteral("NavNewChat"));
    search_ = new NavRow({}, this);
    search_->setObjectName(QStringLiteral("NavSearchChats"));
    newDocument_ = new NavRow({}, this);
    newDocument_->setObjectName(QStringLiteral("NavNewDocument"));
    library_ = new NavRow({}, this);
    library_->setObjectName(QStringLiteral("NavLibrary"));
    for (NavRow* row : {newChat_, search_, newDocument_, library_}) {
        column->addWidget(row);
        column->addSpacing(1);
    }

    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("ChatFilter"));
    filter_->setPlaceholderText(l10n.filterChats());
    filter_->addAction(glyphIcon(shell_icons::search), QLineEdit::LeadingPosition);
    filter_->setClearButtonEnabled(false);
    filter_->setFixedHeight(30);
    // A hidden field takes no room in the layout, but the fixed gaps around it stay: 1 + 4 + 12 =
    // 17 pixels between the last row and the caption. Showing the field adds its 30.
    filter_->hide();
    column->addSpacing(4);
    column->addWidget(filter_);
    column->addSpacing(12);
}

void AppSidebar::addProjectsCaption(QVBoxLayout* column)
{
    const AppLocalizations& l10n = *l10n_;
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(10, 0, 0, 0);
    caption_ = new ElidedLabel(l10n.projectsCaption(), TextTheme::of().labelSmall.font(), this);
    caption_->setObjectName(QStringLiteral("ProjectsCaption"));
    caption_->setTint(ColorRole::muted);
    caption_->setMaxLines(1);
    newProject_ = new ToolbarButton(
        {.icon = shell_icons::folderPlus, .tooltip = l10n.newProject(), .onPressed = [this] { newProject(); },
         .size = buttonSize},
        this);
    newProject_->setObjectName(QStringLiteral("NewProject"));
    captionRow->addWidget(caption_, 1, Qt::AlignVCenter);
    captionRow->addWidget(newProject_, 0, Qt::AlignVCenter);
    column->addLayout(captionRow);
    column->addSpacing(2);
}

void AppSidebar::addProjectList(QVBoxLayout* column)
{
    scroll_ = newScrollPage(QStringLiteral("SidebarProjects"), this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("SidebarProjectsContent"));
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    // The stretch takes the spare height, so a short list of projects is not spread over the page.
    list_->addStretch(1);
    // Hands the content, made without a parent, over to the scroll area, which owns it from here
    // on.
    scroll_->setWidget(content);
    // setWidget turns the content's own fill on: off again, after it.
    content->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    // Needs list_, the layout the sections go into.
    listSections();
}

// One section per project, kept across changes by the project's id.
void AppSidebar::listSections()
{
    sections_ = std::make_unique<KeyedList<SidebarProject, ProjectSection, QString>>(
        list_,
        KeyedList<SidebarProject, ProjectSection, QString>::Hooks{
            .key = [](const SidebarProject& entry) { return entry.project->id(); },
            .create =
                [this](const SidebarProject&) {
                    return new ProjectSection(
                        *container_,
                        {.toggle =
                             [this](const QString& id) {
                                 // remove() tells whether the id was in the set, so one test
                                 // serves both directions: the first tap finds nothing and inserts
                                 // the id, the second takes it out again. The new set only shows
                                 // after relist().
                                 if (!collapsed_.remove(id))
                                     collapsed_.insert(id);
                                 relist();
                             },
                         .toggleListing =
                             [this](const QString& id) {
                                 // Works as above for projects whose chats are listed in full.
                                 // Both sets belong to the sidebar, so the choice does not depend
                                 // on a section staying alive.
                                 if (!listedInFull_.remove(id))
                                     listedInFull_.insert(id);
                                 relist();
                             }});
                },
            .update =
                [this](ProjectSection* section, const SidebarProject& entry) {
                    // A chat is marked as selected only while the chat section is showing. The UI
                    // state may still be null here, when the workspace arrives first; no chat is
                    // marked then.
                    const bool chat = ui_ && ui_->section() == AppSection::chat;
                    section->present(entry, chat && workspace_ ? workspace_->activeThreadId() : std::nullopt);
                },
        });
}

// The update entry, then the footer.
void AppSidebar::addFooter(QVBoxLayout* column)
{
    column->addSpacing(6);
    column->addWidget(new Hairline(this));
    column->addSpacing(6);
    // Takes no room unless an update is on offer.
    update_ = new UpdateButton(*container_, this);
    column->addWidget(update_);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(10, 0, 0, 0);
    status_ = new AgentStatus(*container_, this);
    // These props serve until refreshNav() sets them again with the selected mark.
    settings_ = new ToolbarButton({.icon = shell_icons::settings,
                                   .tooltip = l10n_->settingsButton(),
                                   .onPressed = [this] { container_->notifier(uiProvider)->show(AppSection::settings); },
                                   .size = buttonSize},
                                  this);
    settings_->setObjectName(QStringLiteral("SidebarSettings"));
    footer->addWidget(status_, 1);
    footer->addWidget(settings_, 0, Qt::AlignVCenter);
    column->addLayout(footer);
}

void AppSidebar::follow()
{
    // Lists again at every change of the text, including the one clear() makes in toggleFilter().
    connect(filter_, &QLineEdit::textChanged, this, [this] { relist(); });
    // Relative times move on by themselves.
    clock_.setInterval(60000);
    connect(&clock_, &QTimer::timeout, this, [this] {
        // Only the texts change each minute; the sections and their order stay as they are.
        for (ProjectSection* section : sections())
            section->refreshTimes();
    });
    clock_.start();
    theme_ = std::make_unique<ThemeWatch>(this, [this] {
        // The style sheet's polish fills viewports again, at every switch of
        // theme; the sidebar's own colour shows through a transparent one.
        for (QWidget* w : {static_cast<QWidget*>(scroll_), scroll_->viewport(), scroll_->widget()}) {
            QPalette clear = w->palette();
            clear.setColor(QPalette::Base, Qt::transparent);
            clear.setColor(QPalette::Window, Qt::transparent);
            w->setPalette(clear);
        }
        update();
    });

    // The state is stored first, because both calls after it read workspace_. The navigation is
    // refreshed too, since New chat and Library depend on the active thread.
    workspaceWatch_ = Watch(*container_, workspaceProvider, [this](const WorkspaceStatePtr& state) {
        workspace_ = state;
        refreshNav();
        relist();
    });
    uiWatch_ = Watch(*container_, uiProvider, [this](const UiStatePtr& ui) {
        // Compared before ui_ is replaced. The first UI state counts as a change, so projects
        // listed before it get their selection mark. Later ones relist only when the section
        // differs, as nothing else in the UI state affects the list.
        const bool sectionChanged = !ui_ || ui_->section() != ui->section();
        ui_ = ui;
        refreshNav();
        if (sectionChanged)
            relist();
    });
}

AppSidebar::~AppSidebar() = default;

QList<ProjectSection*> AppSidebar::sections() const
{
    QList<ProjectSection*> out;
    for (ProjectSection* section : sections_->widgets())
        out.append(section);
    return out;
}

void AppSidebar::refreshNav()
{
    // The two watches deliver separately; until both states are there, the rows keep what they
    // have.
    if (!workspace_ || !ui_)
        return;
    const AppLocalizations& l10n = *l10n_;
    const bool chat = ui_->section() == AppSection::chat;
    // New chat is marked while the chat section shows no active thread, that is, when the next
    // message would not belong to a listed chat.
    newChat_->setProps({.icon = shell_icons::newChat,
                        .label = l10n.newChat(),
                        .shortcut = AppShortcut::newChat,
                        .selected = chat && !workspace_->activeThreadId(),
                        .onTap = [this] { AppActions(*container_).newChat(); }});
    search_->setProps({.icon = shell_icons::search,
                       .label = l10n.searchChats(),
                       .selected = filterShown_,
                       .onTap = [this] { toggleFilter(); }});
    // Making a document is a task that outlasts the tap, so it is spawned, and its errors go to
    // reportSidebarLost().
    newDocument_->setProps({.icon = shell_icons::newDocument,
                            .label = l10n.newDocument(),
                            .shortcut = AppShortcut::newDocument,
                            .onTap = [this] { spawn(AppActions(*container_).newDocument(), reportSidebarLost); }});
    // Stays empty without an active thread, so the Library row then has no action to run.
    std::function<void()> openLibrary;
    if (workspace_->activeThread())
        openLibrary = [this] { AppActions(*container_).openTab(PanelTab::ofKind(PanelTabKind::library)); };
    library_->setProps({.icon = shell_icons::library,
                        .label = l10n.sidebarLibrary(),
                        .shortcut = AppShortcut::libraryTab,
                        .onTap = std::move(openLibrary)});
    // Repeats the props from addFooter() and adds the selected mark; a change to the button
    // belongs in both places.
    settings_->setProps({.icon = shell_icons::settings,
                         .tooltip = l10n.settingsButton(),
                         .onPressed = [this] { container_->notifier(uiProvider)->show(AppSection::settings); },
                         .selected = ui_->section() == AppSection::settings,
                         .size = buttonSize});
}

// Flips the flag first, because refreshNav() and relist() read it, as does the relist() that
// clearing the field can set off.
void AppSidebar::toggleFilter()
{
    filterShown_ = !filterShown_;
    if (filterShown_) {
        // Shown before it is focused, since a hidden widget cannot hold the keyboard focus.
        filter_->show();
        filter_->setFocus(Qt::OtherFocusReason);
    } else {
        filter_->hide();
        // Emptying the field lists everything again.
        filter_->clear();
    }
    refreshNav();
    // Needed besides the textChanged connection: showing the field, or hiding it while empty,
    // changes no text and sends no signal.
    relist();
}

// Works out the whole listing afresh from the state held here, so any change to the filter, the
// sets or the workspace ends in this call.
void AppSidebar::relist()
{
    if (!workspace_)
        return;
    SidebarListing listing;
    // "  Tax " becomes "tax". While the field is hidden the query is empty, whatever text it
    // holds.
    listing.query = filterShown_ ? filter_->text().trimmed().toLower() : QString();
    listing.collapsed = collapsed_;
    listing.listedInFull = listedInFull_;
    // Sections are matched by project id, so a project still listed keeps its widget and is only
    // presented again.
    sections_->reconcile(sidebarProjects(*workspace_, listing));
}

void AppSidebar::newProject()
{
    // Becomes null if the sidebar is destroyed while the prompt is open, which the task checks
    // after its wait.
    QPointer<AppSidebar> self(this);
    ProviderContainer* container = container_;
    const AppLocalizations& l10n = *l10n_;
    // Captures nothing on purpose: parameters are copied into the coroutine's frame, while
    // captures would live in this lambda object, which is gone once newProject() returns and the
    // prompt is still waiting.
    auto ask = [](QPointer<AppSidebar> self, ProviderContainer* container, QString title, PromptOptions options) -> Task<> {
        // The call is made before the wait: temporaries inside a co_await
        // expression are not safe with this compiler.
        auto prompt = promptForText(QPointer<QWidget>(self.data()), title, options);
        const std::optional<QString> name = co_await std::move(prompt);
        // Without a name, or with the sidebar gone, the task ends before anything is created.
        if (!self || !name)
            co_return;
        // The project has to exist first, since the new chat is opened under its id.
        const ProjectPtr project = container->notifier(workspaceProvider)->createProject(*name);
        AppActions(*container).newChat(project->id());
    };
    spawn(ask(self, container, l10n.newProject(), {.action = l10n.createProject(), .hint = l10n.newProjectHint()}),
          reportSidebarLost);
}

void AppSidebar::paintEvent(QPaintEvent*)
{
    // Fills the ground that shows through the cleared scroll area.
    QPainter(this).fillRect(rect(), colorOf(ColorRole::panel));
}

} // namespace quillory
