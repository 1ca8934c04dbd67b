/*
 * Builds the page on which a new chat is put together, and starts that chat. Bindings on the
 * workspace state and the view state lead into refresh(), which lets project() work out what to
 * show and apply() hand it to the picker, the composer and the cards. The user's choices run the
 * other way: they change chosenDocument_ or the view state's project, and the view then refreshes
 * from both. Sending from the composer and clicking a card meet in start(), where starting_ turns
 * away a second press.
 */
#include "ui/chat/new_chat_view.h"

#include "core/async/async.h"
#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "features/agent/attachments/attachment_operations.h"
#include "features/agent/session/agent_controller.h"
#include "features/workspace/ui_notifier.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/l10n_provider.h"
#include "ui/chat/chat_icons.h"
#include "ui/chat/chat_suggestions.h"
#include "ui/chat/composer/composer.h"
#include "ui/chat/composer/project_picker.h"
#include "ui/chat/suggestion_card.h"
#include "ui/common/accessible_role.h"
#include "ui/common/color_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/icons.h"
#include "ui/common/scroll_page.h"
#include "ui/common/toolbar_button.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillory {

namespace {

// Takes nothing from the view, so it can still be called with an error after the view is gone.
void reportStartFailure(std::exception_ptr error)
{
    debugLine(QStringLiteral("new chat: ") + errorText(error));
}

} // namespace

NewChatView::NewChatView(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("NewChatView"));
    const auto l10n = container_.read(l10nProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("NewChatBar"));
    bar->setFixedHeight(barHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 0, 10, 0);
    sidebar_ = new ToolbarButton({.icon = chat_icons::panelLeftOpen,
                                  .tooltip = l10n->chatShowSidebar(),
                                  .shortcut = AppShortcut::toggleSidebar,
                                  .onPressed = [this] { container_.notifier(uiProvider)->toggleSidebar(); }},
                                 bar);
    sidebar_->setObjectName(QStringLiteral("NewChatSidebar"));
    barRow->addWidget(sidebar_);
    barRow->addStretch(1);
    column->addWidget(bar);

    QScrollArea* scroll = newScrollPage(QStringLiteral("NewChatScroll"), this);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(inset, inset, inset, inset);
    auto* content = new QWidget(page);
    content->setMaximumWidth(maxWidth);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(14);
    // Together with the stretch of 2 at the end this splits the spare height one to two: of 300
    // spare pixels about 100 go above the content and 200 below, so it sits a little higher than
    // the middle.
    inner->addStretch(1);
    auto* icon = new IconGlyph(icons::fileText, iconSize, ColorRole::faint, content);
    inner->addWidget(icon, 0, Qt::AlignHCenter);
    QFont titleFont = TextTheme::of().headlineSmall.font();
    titleFont.setWeight(QFont::DemiBold);
    auto* title = new ElidedLabel(l10n->chatWhatToWrite(), titleFont, content);
    AccessibleRole::set(title, QAccessible::Heading);
    title->setObjectName(QStringLiteral("NewChatTitle"));
    title->setAlignment(Qt::AlignHCenter);
    title->setMaxLines(2);
    inner->addWidget(title);
    picker_ = new ProjectPicker(l10n->newChatProject(), [this](QString id) { chooseProject(id); }, content);
    inner->addWidget(picker_, 0, Qt::AlignHCenter);
    composer_ = new Composer(container_, {}, content);
    composer_->setContentsMargins(0, 4, 0, 14);
    inner->addWidget(composer_);
    cardsHost_ = new QWidget(content);
    cardsHost_->setObjectName(QStringLiteral("NewChatSuggestions"));
    cardsLayout_ = new FlowLayout(cardSpacing, cardSpacing, cardsHost_);
    cardsLayout_->setContentsMargins(0, 0, 0, 0);
    // The cards of a row start on one line and end on one.
    cardsLayout_->setItemAlignment({});
    inner->addWidget(cardsHost_);
    inner->addStretch(2);
    pageRow->addWidget(content, 1);
    pageRow->setAlignment(content, Qt::AlignHCenter);
    // setWidget takes ownership of the page, which had no parent until here, and turns its
    // background fill on. The call that turns the fill off therefore has to come after it.
    scroll->setWidget(page);
    // The view's own background shows through (the scroll area fills its page).
    page->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    workspace_.bind([](const WorkspaceStatePtr& s) { return s->activeThreadId(); },
                    [this](const std::optional<QString>& active) {
                        // Back in the new-chat state: the next press starts a chat again.
                        if (!active)
                            starting_ = false;
                    });
    workspace_.bind([this](const WorkspaceStatePtr& s) { return s; }, [this](const WorkspaceStatePtr&) { refresh(); });
    // The button is the way back to a hidden sidebar, so it shows only while the sidebar does not.
    ui_.bind([](const UiStatePtr& ui) { return ui->sidebarShown(); }, [this](bool shown) { sidebar_->setVisible(!shown); });
    ui_.bind([](const UiStatePtr& ui) { return ui->newChatProjectId(); },
             [this](const std::optional<QString>&) { refresh(); });
    // Watching comes last: the callbacks use the sidebar button, the picker, the composer and the
    // cards, so these must exist before a first value can arrive.
    ui_.watch(container_, uiProvider);
    workspace_.watch(container_, workspaceProvider);
}

// Works out what to show without changing the view. If the view state names no project, or one the
// workspace does not have, the first project stands in; with no projects at all the result has
// neither project nor document. The chosen document is looked up in the shown project alone, so an
// id that is not found there simply shows no document.
NewChatView::Shown NewChatView::project(const WorkspaceStatePtr& workspace, const UiStatePtr& ui) const
{
    Shown shown;
    shown.projects = workspace->projects();
    if (const std::optional<QString>& id = ui->newChatProjectId())
        shown.project = workspace->project(*id);
    if (!shown.project && !shown.projects.isEmpty())
        shown.project = shown.projects.front();
    if (shown.project && chosenDocument_)
        for (const DocumentPtr& d : workspace->documentsIn(shown.project->id()))
            if (d->id() == *chosenDocument_) {
                shown.document = d;
                break;
            }
    return shown;
}

void NewChatView::refresh()
{
    // The two states are watched one after the other, so one of them can still be missing here.
    if (!workspace_.value() || !ui_.value())
        return;
    apply(project(*workspace_.value(), *ui_.value()));
}

void NewChatView::apply(const Shown& shown)
{
    // Worked out before the fields below are overwritten. The set of cards depends on whether
    // there is a document, not on which one: going from one document to another keeps the cards,
    // while going from none to one rebuilds them.
    const bool cardsChanged = !project_ || bool(document_) != bool(shown.document) || cardsHost_->children().isEmpty();
    project_ = shown.project;
    document_ = shown.document;
    picker_->showProjects(shown.projects, project_);
    const auto l10n = container_.read(l10nProvider);
    composer_->setProps({.key = kDraftThreadId,
                         .onSend = [this](const QString& text) {
                             // Reads document_ when the message is sent, and passes on whether a
                             // chat was started.
                             return start(text, document_ ? std::optional<QString>(document_->id()) : std::nullopt);
                         },
                         .documentId = document_ ? std::optional<QString>(document_->id()) : std::nullopt,
                         .projectId = project_ ? project_->id() : QString(),
                         .onDocument = [this](std::optional<QString> id) { chooseDocument(std::move(id)); },
                         .hint = document_ ? l10n->newChatHintFor(document_->metadata().title()) : l10n->newChatHint()});
    if (cardsChanged)
        rebuildCards();
}

void NewChatView::rebuildCards()
{
    const auto l10n = container_.read(l10nProvider);
    // The caller owns what takeAt() returns, and deleting an item leaves its widget alive. The
    // widget is reached through the item, so it has to be deleted first.
    while (QLayoutItem* item = cardsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    struct Card {
        char32_t icon;
        QString title;
        QString prompt;
        bool withDocument;
    };
    QList<Card> cards;
    // Each list must hold at least two entries, since at() below does no fallback for a missing
    // one.
    const QStringList edits = chatSuggestions(*l10n);
    const QStringList creations = chatCreateSuggestions(*l10n);
    if (document_) {
        cards << Card{chat_icons::wandSparkles, l10n->newChatCardPolish(), edits.at(0), true}
              << Card{icons::listTree, l10n->newChatCardOverview(), edits.at(1), true};
    }
    // These two write something new, so they start without the document even when one is chosen.
    cards << Card{chat_icons::filePlus2, l10n->newChatCardProposal(), creations.at(0), false}
          << Card{chat_icons::users, l10n->newChatCardOnePager(), creations.at(1), false};
    for (const Card& c : cards) {
        auto* card = new SuggestionCard(c.icon, c.title, c.prompt, cardsHost_);
        // Copied for the click handler, because the list that c refers to ends with this method.
        const QString prompt = c.prompt;
        const bool withDocument = c.withDocument;
        // Looks up document_ at the click, which is why a card may outlive a change from one
        // document to another.
        connect(card, &QAbstractButton::clicked, this, [this, prompt, withDocument] {
            // The draft in the composer stays as it is.
            start(prompt, withDocument && document_ ? std::optional<QString>(document_->id()) : std::nullopt);
        });
        cardsLayout_->addWidget(card);
    }
}

QList<SuggestionCard*> NewChatView::cards() const
{
    QList<SuggestionCard*> out;
    for (int i = 0; i < cardsLayout_->count(); ++i)
        if (auto* card = qobject_cast<SuggestionCard*>(cardsLayout_->itemAt(i)->widget()))
            out << card;
    return out;
}

// Returns false, and changes nothing, while a chat is starting, without a project, or for a prompt
// of nothing but white space.
bool NewChatView::start(const QString& prompt, std::optional<QString> documentId)
{
    if (starting_ || !project_ || prompt.trimmed().isEmpty())
        return false;
    // Set before the call below, so that a press arriving while it runs is already turned away.
    starting_ = true;
    // A copy of its own, so the id does not depend on project_ during the call. After that call no
    // member may be touched.
    const QString projectId = project_->id();
    // The view may go away inside this call: the new thread opens at once.
    spawn(container_.notifier(agentProvider)->startChat(projectId, prompt, std::move(documentId)), reportStartFailure);
    return true;
}

void NewChatView::chooseProject(const QString& projectId)
{
    // The document belongs to the project it was chosen in.
    chosenDocument_.reset();
    // Picking the project that is already set leaves the view state's id as it was, so the refresh
    // below does not wait for the binding: the document has to disappear in that case too.
    container_.notifier(uiProvider)->setNewChatProject(projectId);
    refresh();
}

void NewChatView::chooseDocument(std::optional<QString> documentId)
{
    chosenDocument_ = std::move(documentId);
    refresh();
}

void NewChatView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised. The user
    // has not left the page then, so the chosen document stays.
    if (event->spontaneous())
        return;
    // Left for a thread or the settings: a shell that keeps the view starts
    // it again as new, without a document and ready for the next chat.
    starting_ = false;
    // Without a chosen document nothing on the page changes, so no refresh is queued. A queued one
    // is dropped if the view is destroyed first, since the view is its context object.
    if (chosenDocument_) {
        chosenDocument_.reset();
        // Later: a window being closed hides its children while it is torn
        // down, and no widget may be built into it then.
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    }
}

void NewChatView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colorOf(ColorRole::surface));
}

} // namespace quillory
