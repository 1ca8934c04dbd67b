#include "ui/access/access_form.h"

#include "core/platform/debug_output.h"
#include "core/state/state.h"
#include "core/theme/app_theme.h"
#include "features/access/access_texts.h"
#include "features/access/desktop_credentials.h"
#include "features/access/service_status_provider.h"
#include "features/agent/data/agent_client_provider.h"
#include "features/agent/data/agent_server_config.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/access/access_key.h"
#include "ui/common/accessible_role.h"
#include "ui/common/elided_label.h"
#include "ui/common/focus_ring.h"
#include "ui/common/icon_glyph.h"
#include "ui/common/shell_icons.h"
#include "ui/common/theme_watch.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillory {

namespace {

// The vault could not be read or written; the form says so in its own words.
struct VaultFailure {};

} // namespace

AccessForm::AccessForm(ProviderContainer& container, Props props, QWidget* parent)
    : QWidget(parent), container_(&container), l10n_(container.read(l10nProvider)),
      credentials_(&DesktopCredentials::instance()), props_(std::move(props))
{
    setObjectName(QStringLiteral("AccessForm"));
    const AppLocalizations& l10n = *l10n_;
    const TextTheme& text = TextTheme::of();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addHeading(column);

    fieldLabel_ = new ElidedLabel(l10n.accessKeyLabel(), text.labelLarge.font(), this);
    fieldLabel_->setObjectName(QStringLiteral("AccessKeyLabel"));
    fieldLabel_->setMaxLines(1);
    key_ = new QLineEdit(credentials_->key().value_or(QString()), this);
    key_->setObjectName(QStringLiteral("AccessKeyField"));
    // Its label is painted apart: the field carries the label's words.
    key_->setAccessibleName(l10n.accessKeyLabel());
    key_->setPlaceholderText(AccessKeyPrefix + QStringLiteral("…"));
    key_->setMinimumHeight(40);
    // The mask character of the whole application's fields is the style's;
    // the key shows bullets.
    key_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    visibility_ = key_->addAction(glyphIcon(shell_icons::eye), QLineEdit::TrailingPosition);
    visibility_->setObjectName(QStringLiteral("AccessKeyVisibility"));
    // The field's own button for the action: reached by Tab after the field.
    for (auto* button : key_->findChildren<QToolButton*>()) {
        if (button->defaultAction() == visibility_) {
            button->setObjectName(QStringLiteral("AccessKeyVisibilityButton"));
            button->setFocusPolicy(Qt::TabFocus);
            FocusRing::setRadius(button, 4);
        }
    }
    column->addWidget(fieldLabel_);
    column->addSpacing(6);
    column->addWidget(key_);
    addConsent(column);

    setKeyHidden(true);
    connect(visibility_, &QAction::triggered, this, [this] { setKeyHidden(!keyHidden_); });
    connect(notice_, &QCheckBox::toggled, this, [this] { refreshButton(); });
    connect(activate_, &QPushButton::clicked, this, &AccessForm::submit);
    connect(key_, &QLineEdit::returnPressed, this, &AccessForm::submit);
    // The vault's state can change under the form (another sign-in, a retry).
    connect(credentials_, &DesktopCredentials::changed, this, [this] { refreshError(); });
    theme_ = std::make_unique<ThemeWatch>(this, [this] {
        visibility_->setIcon(glyphIcon(keyHidden_ ? shell_icons::eye : shell_icons::eyeOff));
    });
    refreshError();
    refreshButton();
}

// The title and the introduction.
void AccessForm::addHeading(QVBoxLayout* column)
{
    const AppLocalizations& l10n = *l10n_;
    const TextTheme& text = TextTheme::of();
    title_ = new ElidedLabel(l10n.signInTitle(), text.headlineSmall.font(), this);
    title_->setObjectName(QStringLiteral("AccessFormTitle"));
    AccessibleRole::set(title_, QAccessible::Heading);
    intro_ = new ElidedLabel(l10n.signInIntro(), text.bodyMedium.font(), this);
    intro_->setObjectName(QStringLiteral("AccessFormIntro"));
    intro_->setTint(ColorRole::muted);
    column->addWidget(title_);
    column->addSpacing(8);
    column->addWidget(intro_);
    column->addSpacing(24);
}

// The error line, the supervision notice with its check box, and the button.
void AccessForm::addConsent(QVBoxLayout* column)
{
    const AppLocalizations& l10n = *l10n_;
    const TextTheme& text = TextTheme::of();
    error_ = new ElidedLabel({}, text.bodySmall.font(), this);
    error_->setObjectName(QStringLiteral("AccessFormError"));
    error_->setTint(ColorRole::danger);
    error_->setMaxLines(4);
    column->addSpacing(6);
    column->addWidget(error_);
    column->addSpacing(18);

    noticeText_ = new ElidedLabel(l10n.supervisionNotice(), text.bodySmall.font(), this);
    noticeText_->setObjectName(QStringLiteral("SupervisionNotice"));
    noticeText_->setTint(ColorRole::muted);
    noticeText_->setLineHeight(1.45);
    column->addWidget(noticeText_);
    column->addSpacing(12);

    notice_ = new QCheckBox(l10n.supervisionNoticeRead(), this);
    notice_->setObjectName(QStringLiteral("SupervisionNoticeRead"));
    column->addWidget(notice_);
    column->addSpacing(24);

    activate_ = new QPushButton(this);
    activate_->setObjectName(QStringLiteral("ActivateButton"));
    activate_->setProperty("buttonKind", QStringLiteral("filled"));
    activate_->setMinimumHeight(40);
    activate_->setAutoDefault(false);
    column->addWidget(activate_);
}

AccessForm::~AccessForm() = default;

void AccessForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!focused_) {
        focused_ = true;
        key_->setFocus(Qt::OtherFocusReason);
    }
}

void AccessForm::setInitialError(std::optional<QString> error)
{
    props_.initialError = std::move(error);
    refreshError();
}

QString AccessForm::shownError() const
{
    return error_->text();
}

void AccessForm::setKeyHidden(bool hidden)
{
    keyHidden_ = hidden;
    key_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    // No suggestions or corrections of any kind; hidden, it is a password
    // to the platform's autofill.
    Qt::InputMethodHints hints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData;
    if (hidden)
        hints |= Qt::ImhHiddenText;
    key_->setInputMethodHints(hints);
    visibility_->setIcon(glyphIcon(hidden ? shell_icons::eye : shell_icons::eyeOff));
    visibility_->setToolTip(hidden ? l10n_->showKey() : l10n_->hideKey());
    visibility_->setText(visibility_->toolTip());
}

void AccessForm::refreshError()
{
    QString shown;
    if (ownError_)
        shown = *ownError_;
    else if (props_.initialError && !props_.initialError->isEmpty())
        shown = *props_.initialError;
    else if (credentials_->vaultUnavailable())
        shown = l10n_->vaultUnavailable();
    error_->setText(shown);
    error_->setVisible(!shown.isEmpty());
}

void AccessForm::refreshButton()
{
    activate_->setText(checking_ ? l10n_->checkingKey() : l10n_->activateOnThisComputer());
    activate_->setEnabled(!checking_ && notice_->isChecked());
}

void AccessForm::setChecking(bool checking)
{
    checking_ = checking;
    key_->setEnabled(!checking);
    notice_->setEnabled(!checking);
    refreshButton();
    if (!checking && isVisible())
        key_->setFocus(Qt::OtherFocusReason);
}

void AccessForm::setOwnError(std::optional<QString> error)
{
    ownError_ = std::move(error);
    refreshError();
}

void AccessForm::submit()
{
    const QString key = key_->text().trimmed();
    if (!notice_->isChecked() || checking_)
        return;
    if (!hasAccessKeyForm(key)) {
        setOwnError(l10n_->accessKeyFormError(AccessKeyPrefix));
        return;
    }
    setChecking(true);
    setOwnError(std::nullopt);
    spawn(runSubmit(QPointer<AccessForm>(this), key), [](std::exception_ptr error) {
        debugLine(QStringLiteral("sign-in failed: ") + quillory::errorText(error));
    });
}

Task<> AccessForm::runSubmit(QPointer<AccessForm> form, QString key)
{
    // Everything the steps need after a wait is copied out first: the form
    // may go away during any of them.
    DesktopCredentials* credentials = form->credentials_;
    const AccessTexts texts = AccessTexts::from(form->l10n_);
    try {
        if (!credentials->ready()) {
            co_await credentials->initialize();
            if (!form)
                co_return;
            if (!credentials->ready())
                throw VaultFailure{};
        }
        // Each call is made before its wait: temporaries inside a co_await
        // expression are not safe with this compiler.
        auto checking = AgentServerConfig::check(key, texts);
        const KeyCheckResult verdict = co_await std::move(checking);
        if (!form)
            co_return;
        if (verdict.outcome != KeyCheck::accepted) {
            form->setOwnError(verdict.text.value_or(form->l10n_->keyRefused()));
            form->setChecking(false);
            co_return;
        }
        auto saving = AgentServerConfig::saveKey(key, *credentials);
        co_await std::move(saving);
        // The gate may already have decided to grant access; it takes the form
        // away only on its next turn, so a form still here renews the client
        // and the status at once.
        if (!form || !form->isVisible())
            co_return;
        ProviderContainer& container = *form->container_;
        container.invalidate(agentClientProvider);
        container.invalidate(serviceStatusProvider);
        if (!form)
            co_return;
        const std::function<void()> after = form->props_.afterSignIn;
        form->setChecking(false);
        if (after)
            after();
    } catch (const VaultFailure&) {
        if (form) {
            form->setOwnError(form->l10n_->vaultUnavailable());
            form->setChecking(false);
        }
    } catch (const std::exception&) {
        debugLine(QStringLiteral("sign-in: the credential store failed: ") + quillory::errorText(std::current_exception()));
        if (form) {
            form->setOwnError(form->l10n_->vaultUnavailable());
            form->setChecking(false);
        }
    }
}

} // namespace quillory
