#include "ui/settings/update_dialog.h"

#include "core/theme/app_theme.h"
#include "core/state/state.h"
#include "features/agent/session/agent_controller.h"
#include "features/update/update_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/app_actions/app_actions.h"
#include "ui/common/app_messenger.h"
#include "ui/common/global_key.h"
#include "ui/common/elided_label.h"
#include "ui/common/theme_watch.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillory {

namespace {

constexpr int scrollGutter = 12;

QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent)
{
    // Notes come from the feed and paths from the system: never rich text.
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedWidth(UpdateDialog::contentWidth);
    return label;
}

QString messageText(const AppLocalizations& l10n, const UpdateDialog::Content& content)
{
    if (content.problem == InstallProblem::notWritable)
        return l10n.updateNotWritable(content.installFolder);
    if (!content.problem && content.lastAttemptFailed)
        return l10n.updateLastAttemptFailed(content.logPath);
    return l10n.updateReadyToInstall();
}

} // namespace

UpdateDialog::UpdateDialog(const AppLocalizations& l10n, const Content& content, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpdateDialog"));
    setWindowTitle(l10n.updateDialogTitle(content.version));
    setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 18);
    layout->setSpacing(16);

    title_ = new QLabel(l10n.updateDialogTitle(content.version), this);
    title_->setObjectName(QStringLiteral("UpdateDialogTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    layout->addWidget(title_);

    QScrollArea* scroll = addContent(l10n, content);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttonRow(l10n, content));
    followTheme();

    // The content takes what it needs up to the scroll area's own limit and
    // scrolls beyond it; the dialog never grows taller than the window under it.
    scroll->setMinimumHeight(std::min(scroll->widget()->height(), 120));
    if (parent)
        setMaximumHeight(std::max(240, parent->window()->height() - 80));
    if (confirm_)
        confirm_->setFocus();
}

// The content scrolls when it is taller than the dialog.
QScrollArea* UpdateDialog::addContent(const AppLocalizations& l10n, const Content& content)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("UpdateDialogContent"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // a container: the controls in it take the focus
    scroll->setWidgetResizable(false);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("UpdateDialogBody"));
    auto* column = new QVBoxLayout(body);
    // Room on the right for the scroll bar, so it never covers the text.
    column->setContentsMargins(0, 0, scrollGutter, 0);
    column->setSpacing(8);

    message_ = plainLabel(messageText(l10n, content), QStringLiteral("UpdateDialogMessage"), body);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(message_);
    addNotes(l10n, content.notes.trimmed(), column);
    if (!content.problem && content.runningChats > 0) {
        column->addSpacing(8);
        // Painted in the error colour by itself, whatever the dialog's style does to palettes.
        running_ = new ElidedLabel(l10n.updateChatsRunning(content.runningChats), body);
        running_->setObjectName(QStringLiteral("UpdateDialogRunning"));
        running_->setTint(ColorRole::danger);
        running_->setFixedWidth(contentWidth);
        column->addWidget(running_);
    }
    // The body is as tall as its wrapped lines at the content's width.
    const int bodyWidth = contentWidth + scrollGutter;
    body->setFixedWidth(bodyWidth);
    body->setFixedHeight(column->hasHeightForWidth() ? column->heightForWidth(bodyWidth) : column->sizeHint().height());
    scroll->setWidget(body);
    scroll->setFixedWidth(contentWidth + scrollGutter);
    return scroll;
}

void UpdateDialog::addNotes(const AppLocalizations& l10n, const QString& notes, QVBoxLayout* column)
{
    if (notes.isEmpty())
        return;
    QWidget* body = column->parentWidget();
    column->addSpacing(8);
    notesHeading_ = plainLabel(l10n.updateWhatsNew(), QStringLiteral("UpdateDialogNotesHeading"), body);
    column->addWidget(notesHeading_);
    notes_ = plainLabel(notes, QStringLiteral("UpdateDialogNotes"), body);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(notes_);
}

QHBoxLayout* UpdateDialog::buttonRow(const AppLocalizations& l10n, const Content& content)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    later_ = new QPushButton(l10n.updateLater(), this);
    later_->setObjectName(QStringLiteral("UpdateDialogLater"));
    later_->setProperty("buttonKind", QStringLiteral("text"));
    later_->setAutoDefault(false);
    connect(later_, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(later_);
    if (!content.problem) {
        confirm_ = new QPushButton(content.lastAttemptFailed ? l10n.updateTryAgain() : l10n.updateRestartAndUpdate(),
                                   this);
        confirm_->setObjectName(QStringLiteral("UpdateDialogConfirm"));
        confirm_->setProperty("buttonKind", QStringLiteral("filled"));
        confirm_->setDefault(true);
        connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
        row->addWidget(confirm_);
    }
    return row;
}

// Fonts and colours that Qt's own labels hold follow the theme here.
void UpdateDialog::followTheme()
{
    theme_ = std::make_unique<ThemeWatch>(this, [this] {
        const TextTheme& text = TextTheme::of();
        title_->setFont(text.headlineSmall.font());
        message_->setFont(text.bodyMedium.font());
        if (notesHeading_)
            notesHeading_->setFont(text.titleSmall.font());
        if (notes_)
            notes_->setFont(text.bodyMedium.font());
        if (running_)
            running_->setFont(text.bodyMedium.font());
    });
}

UpdateDialog::~UpdateDialog() = default;

Task<> showUpdateDialog(ProviderContainer& container)
{
    QPointer<QWidget> navigator = navigatorKey().current();
    if (!navigator)
        co_return;
    const Ptr<UpdateState> state = container.read(updateProvider);
    if (!state->release)
        co_return;
    ProviderContainer* c = &container;
    const Ptr<UpdateEnvironment> environment = c->read(updateEnvironmentProvider);
    const Ptr<AppLocalizations> l10n = c->read(l10nProvider);

    UpdateDialog::Content content;
    content.version = state->release->version();
    content.notes = state->release->notes();
    content.problem = state->problem;
    content.lastAttemptFailed = state->lastAttemptFailed;
    content.installFolder = environment->installer ? QDir::toNativeSeparators(environment->installer->target()) : QString();
    content.logPath = QDir::toNativeSeparators(c->notifier(updateProvider)->logPath());
    // No agent controller yet means no chat can be running.
    content.runningChats = c->exists(agentProvider) ? c->read(agentProvider)->running() : 0;

    QPointer<UpdateDialog> dialog = new UpdateDialog(*l10n, content, navigator);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    if (dialog->confirmButton())
        dialog->confirmButton()->setFocus();
    const std::optional<int> result = co_await waitForSignal(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    if (!result || *result != QDialog::Accepted)
        co_return;

    if (!AppActions(*c).saveNow()) {
        toast(l10n->exitUnsavedHelp());
        co_return;
    }
    co_await c->notifier(updateProvider)->install();
}

} // namespace quillory
