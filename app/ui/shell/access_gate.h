#pragma once

// The home of the application: the shell while access is granted (with the
// service banner above it during maintenance or while the service cannot be
// reached), the full-window sign-in form otherwise. It follows the
// credentials and the service status; the service decides whether the stored
// key is good.
//
//   auto* gate = new AccessGate(container);   // reading the status starts its polling

#include "core/state/state.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quillory {

class AccessForm;
class AppLocalizations;
class AppShell;
class ServiceBanner;
class ServiceStatus;

class AccessGate : public QWidget {
    Q_OBJECT
public:
    enum class State { off, signIn, granted };

    // The form's page: centred, at most 480 wide, 32 of margin, scrolling.
    static constexpr int formMaxWidth = 480;
    static constexpr int pageMargin = 32;

    explicit AccessGate(ProviderContainer& container, QWidget* parent = nullptr);
    ~AccessGate() override;

    State state() const { return state_; }
    ServiceBanner* banner() const { return banner_; }
    // The shell while access is granted (or the gate is off), else null.
    AppShell* shell() const;
    // The sign-in form while access is not granted, else null.
    AccessForm* form() const;

private:
    void follow(const std::shared_ptr<ServiceStatus>& status);
    // Changes are taken on the next turn of the event loop, as a frame would:
    // a sign-in that just stored its key finishes before its form goes.
    void scheduleRebuild();
    void rebuild();

    ProviderContainer* container_;
    std::shared_ptr<const AppLocalizations> l10n_;
    bool enabled_;
    State state_ = State::signIn;
    bool rebuildPending_ = false;
    std::shared_ptr<ServiceStatus> status_;
    QMetaObject::Connection statusChanged_;
    ServiceBanner* banner_ = nullptr;
    QPointer<AppShell> shell_;
    QPointer<QWidget> signInPage_;
    QPointer<AccessForm> form_;
    Watch statusWatch_;
};

} // namespace quillory
