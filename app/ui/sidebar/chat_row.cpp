/*
 * Builds a chat's sidebar row and keeps it in step with three inputs: the thread handed to
 * present(), the phase of its agent session and the pointer's hover. Phase and hover meet in
 * refresh(), which alone picks the trailing item. Commands go the other way, from the surface, the
 * delete button or the menu to AppActions or the workspace notifier, using the id in thread_.
 * Until the first present() thread_ is null, and the commands and refreshTime() do nothing.
 */
#include "ui/sidebar/chat_row.h"

#include "../tivex/src/interaction/tiv_right_click_menu.h"
#include "core/platform/debug_output.h"
#include "core/theme/app_theme.h"
#include "core/time/date_time.h"
#include "features/agent/session/agent_controller.h"
#include "features/workspace/workspace_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_actions.h"
#include "ui/common/elided_label.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/prompt_for_text.h"
#include "ui/common/shell_icons.h"
#include "ui/common/spinner.h"
#include "ui/common/time_texts.h"
#include "ui/common/toolbar_button.h"
#include "ui/sidebar/row_surface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillory {

namespace {

// Error handler for the tasks rename() and remove() spawn: nobody awaits those tasks, so a failure
// ends here as a debug line.
void reportRowLost(std::exception_ptr error)
{
    debugLine(QStringLiteral("chat row: ") + errorText(error));
}

} // namespace

ChatRow::ChatRow(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container), l10n_(container.read(l10nProvider))
{
    setObjectName(QStringLiteral("ChatRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    surface_ = new RowSurface(titleIndent);
    // Replaces the margins RowSurface set itself: the right one shrinks from 8 to 6.
    surface_->row()->setContentsMargins(titleIndent, 0, 6, 0);
    title_ = new ElidedLabel({}, AppText::of().navLabel.font(), surface_);
    title_->setObjectName(QStringLiteral("ChatRowTitle"));
    title_->setMaxLines(1);
    waiting_ = new IconGlyph(shell_icons::hourglass, waitingIconSize, ColorRole::warning, surface_);
    waiting_->setObjectName(QStringLiteral("ChatRowWaiting"));
    waiting_->setToolTip(l10n_->waitingForApproval());
    spinner_ = new Spinner(spinnerSize, 1.5, ColorRole::primary, surface_);
    spinner_->setObjectName(QStringLiteral("ChatRowSpinner"));
    delete_ = new ToolbarButton({.icon = shell_icons::trash,
                                 .tooltip = l10n_->deleteChat(),
                                 .onPressed = [this] { remove(); },
                                 .size = deleteButtonSize},
                                surface_);
    delete_->setObjectName(QStringLiteral("ChatRowDelete"));
    time_ = new ElidedLabel({}, TextTheme::of().labelSmall.font(), surface_);
    time_->setObjectName(QStringLiteral("ChatRowTime"));
    time_->setMaxLines(1);
    time_->setTint(ColorRole::muted);
    surface_->row()->addWidget(title_, 1, Qt::AlignVCenter);
    // The casts give the braced list one element type; with four different pointer classes it
    // could not be deduced.
    for (QWidget* item : {static_cast<QWidget*>(waiting_), static_cast<QWidget*>(spinner_),
                          static_cast<QWidget*>(delete_), static_cast<QWidget*>(time_)})
        surface_->row()->addWidget(item, 0, Qt::AlignVCenter);
    // The action reads thread_ when tapped, so present() can swap the thread without setting it
    // again.
    surface_->setOnTap([this] {
        if (thread_)
            AppActions(*container_).openChat(thread_->id());
    });
    menu_ = new tivex::TivRightClickMenu(
        surface_, {tivex::TivContextMenuItem{.label = l10n_->chatMenuRename(), .onTap = [this] { rename(); }},
                   tivex::TivContextMenuItem::divider,
                   tivex::TivContextMenuItem{.label = l10n_->chatMenuDelete(), .onTap = [this] { remove(); }}},
        this);
    layout->addWidget(menu_);
    connect(surface_, &RowSurface::hoveredChanged, this, [this] { refresh(); });
}

void ChatRow::present(const ChatThreadPtr& thread, bool selected)
{
    // Compared before thread_ is overwritten below. A newer object with the same id updates the
    // texts but keeps the running session watch.
    const bool newThread = !thread_ || thread_->id() != thread->id();
    thread_ = thread;
    title_->setText(thread->title());
    title_->setTint(selected ? ColorRole::text : ColorRole::muted);
    surface_->setSelected(selected);
    if (newThread) {
        session_ = Watch(*container_, sessionProvider(thread->id()), [this](const Ptr<SessionState>& state) {
            // Without a session state the chat counts as idle, so the row falls back to the time
            // or the delete button.
            phase_ = state ? state->phase : AgentPhase::idle;
            refresh();
        });
    }
    refreshTime();
    refresh();
}

void ChatRow::refreshTime()
{
    if (thread_)
        time_->setText(relativeTime(*l10n_, thread_->updatedAt(), DateTime::now()));
}

// Works out the trailing item again from phase_ and the hover; it runs after a change of either
// and after present().
void ChatRow::refresh()
{
    // The order is the priority: a hovered row whose chat is working gets the spinner, not the
    // delete button, and deleting is then left to the menu.
    if (phase_ == AgentPhase::waiting)
        trailing_ = Trailing::waiting;
    else if (phase_ == AgentPhase::thinking || phase_ == AgentPhase::working)
        trailing_ = Trailing::running;
    else if (surface_->isHovered())
        trailing_ = Trailing::deleteButton;
    else
        trailing_ = Trailing::time;
    waiting_->setVisible(trailing_ == Trailing::waiting);
    spinner_->setVisible(trailing_ == Trailing::running);
    delete_->setVisible(trailing_ == Trailing::deleteButton);
    time_->setVisible(trailing_ == Trailing::time);
}

void ChatRow::rename()
{
    if (!thread_)
        return;
    // The coroutine may outlive this row while the prompt is open, so it is static and takes a
    // QPointer plus its own copies of the id and title instead of using members.
    spawn(runRename(QPointer<ChatRow>(this), container_, thread_->id(), thread_->title()), reportRowLost);
}

Task<> ChatRow::runRename(QPointer<ChatRow> row, ProviderContainer* container, QString threadId, QString title)
{
    const auto l10n = container->read(l10nProvider);
    // The call is made before the wait: temporaries inside a co_await
    // expression are not safe with this compiler.
    auto prompt = promptForText(QPointer<QWidget>(row.data()), l10n->renameChatTitle(),
                                PromptOptions{.action = l10n->promptSave(), .initial = title});
    const std::optional<QString> name = co_await std::move(prompt);
    // A row that went meanwhile (its sidebar closed) takes its container's
    // life with it: nothing is renamed then.
    if (row && name)
        container->notifier(workspaceProvider)->renameThread(threadId, *name);
}

void ChatRow::remove()
{
    // The id goes to the deleteChat task; this method changes nothing in the row itself.
    if (thread_)
        spawn(AppActions(*container_).deleteChat(thread_->id()), reportRowLost);
}

} // namespace quillory
