/*
 * Decides whether the window holds the sign-in form or the application's shell, and swaps them.
 * Changes of the credentials or of the service status go through scheduleRebuild(), which gathers
 * them into one later rebuild(); that works out the state from scratch and makes or deletes
 * widgets to match. The shell, page and form are held in QPointers, which turn null when their
 * widget is deleted, so rebuild() can tell from them what exists.
 */
#include "ui/shell/access_gate.h"

#include "features/access/desktop_credentials.h"
#include "features/access/service_status.h"
#include "features/access/service_status_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/l10n_provider.h"
#include "ui/access/access_form.h"
#include "ui/access/service_banner.h"
#include "ui/app_actions/app_actions.h"
#include "ui/common/scroll_page.h"
#include "ui/shell/app_shell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quillory {

namespace {

// The page of the form: the form centred, scrolling when the window is short.
QWidget* makeSignInPage(AccessForm* form, QWidget* parent)
{
    QScrollArea* scroll = newScrollPage(QStringLiteral("SignInPage"), parent);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SignInPageContent"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(AccessGate::pageMargin, AccessGate::pageMargin, AccessGate::pageMargin,
                               AccessGate::pageMargin);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    form->setMaximumWidth(AccessGate::formMaxWidth);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // With stretches of 1, 100 and 1 the form takes nearly all the width until it reaches its
    // maximum; the side stretches share the rest. A page 1000 wide leaves 936 inside the margins:
    // 480 for the form and 228 on each side.
    row->addWidget(form, 100);
    row->addStretch(1);
    column->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

AccessGate::AccessGate(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(&container), l10n_(container.read(l10nProvider)),
      enabled_(container.read(desktopAccessEnabledProvider))
{
    setObjectName(QStringLiteral("AccessGate"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // First in the column, so the shell or page appended later stands below it.
    banner_ = new ServiceBanner(l10n_, this);
    column->addWidget(banner_);

    // With access switched off nothing is watched: status_ stays null, no checks are started from
    // here, and rebuild() goes straight to the shell.
    if (!enabled_) {
        rebuild();
        return;
    }
    connect(&DesktopCredentials::instance(), &DesktopCredentials::changed, this, &AccessGate::scheduleRebuild);
    // Reading the status makes it, and it starts checking; a sign-in renews it.
    statusWatch_ = Watch(container, serviceStatusProvider,
                         [this](const std::shared_ptr<ServiceStatus>& status) { follow(status); });
    // Called directly, so the form or shell exists when the constructor returns.
    rebuild();
}

AccessGate::~AccessGate()
{
    disconnect(statusChanged_);
}

AppShell* AccessGate::shell() const { return shell_.data(); }

AccessForm* AccessGate::form() const { return form_.data(); }

void AccessGate::follow(const std::shared_ptr<ServiceStatus>& status)
{
    // Drops the previous status first, so that it can no longer cause rebuilds. On the first call
    // there is no connection yet, and this does nothing.
    disconnect(statusChanged_);
    status_ = status;
    if (status_)
        statusChanged_ = connect(status_.get(), &ServiceStatus::changed, this, &AccessGate::scheduleRebuild);
    scheduleRebuild();
}

void AccessGate::scheduleRebuild()
{
    // Three changes in one turn of the event loop give one rebuild.
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change signalled during it schedules another instead of
        // being lost. The timer is bound to the gate and does not fire once the gate is gone.
        rebuildPending_ = false;
        rebuild();
    });
}

void AccessGate::rebuild()
{
    auto* column = static_cast<QVBoxLayout*>(layout());
    const DesktopCredentials& credentials = DesktopCredentials::instance();
    // A rejected key outweighs the stored credentials: even validated ones lead back to the form,
    // which then opens with the status's message. True also implies that status_ is set, which the
    // message below relies on.
    const bool keyRejected = status_ && status_->keyRejected();
    if (!enabled_)
        state_ = State::off;
    else if (credentials.ready() && credentials.validated() && credentials.disclosure() && !keyRejected)
        state_ = State::granted;
    else
        state_ = State::signIn;

    if (state_ == State::signIn) {
        banner_->present(nullptr);
        if (shell_) {
            // Access withdrawn: the shell and every view in it go.
            delete shell_.data();
        }
        const std::optional<QString> initialError =
            keyRejected ? std::optional<QString>(status_->message()) : std::nullopt;
        // A form already on screen is kept and told the error; a new one would lose what the user
        // had typed.
        if (form_) {
            form_->setInitialError(initialError);
        } else {
            form_ = new AccessForm(*container_, {.initialError = initialError});
            signInPage_ = makeSignInPage(form_, this);
            column->addWidget(signInPage_, 1);
        }
        return;
    }

    if (signInPage_) {
        // The form lives inside the page, so this clears form_ as well.
        delete signInPage_.data();
    }
    banner_->present(state_ == State::granted ? status_ : nullptr);
    if (!shell_) {
        // Made once; the banner coming and going never makes it again.
        shell_ = new AppShell(*container_, this);
        shell_->setObjectName(QStringLiteral("workspace"));
        column->addWidget(shell_, 1);
        // The user starts where they type: the composer, or the new chat's
        // prompt, unless they already went somewhere in the shell.
        auto focusComposer = [this] {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !shell_ || !shell_->isAncestorOf(focus))
                AppActions(*container_).focusComposer();
        };
        // A shell that has already loaded may not signal again, so it is asked first. The
        // connection fires once, so a later signal cannot move the focus.
        if (shell_->isLoaded())
            focusComposer();
        else
            connect(shell_, &AppShell::loaded, this, focusComposer, Qt::SingleShotConnection);
    }
}

} // namespace quillory
