/*
 * Answers credential calls arriving on the application channel and sends the "visible" events.
 * handle has each call checked first: a call that needs no vault is answered at once, the others
 * run on the worker or, in Inline mode, on the calling thread. A worker's reply is queued back to
 * the application's thread, where it is delivered only if the host still exists. Reply values are
 * wiped on each of these paths, whether delivered or dropped.
 */
#include "window_channel_host.h"

#include "credential_request.h"
#include "engine/window_channel.h"
#include "serial_worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <optional>

namespace quillory::runner {

using engine::MethodReply;

namespace {

void answer(const engine::MethodResult& result, MethodReply& reply)
{
    switch (reply.kind) {
    case MethodReply::Kind::Success: result.success(reply.value); break;
    case MethodReply::Kind::Error: result.error(reply.code, reply.message, reply.details); break;
    case MethodReply::Kind::NotImplemented: result.notImplemented(); break;
    }
    // The reply may hold a credential read from the vault.
    engine::secureWipe(reply.value);
}

} // namespace

WindowChannelHost::WindowChannelHost(std::shared_ptr<engine::BinaryMessenger> hostMessenger,
                                     std::shared_ptr<CredentialVault> vault, Execution execution)
    : channel_(std::move(hostMessenger), QString::fromLatin1(engine::window_channel::name)),
      vault_(std::move(vault)), execution_(execution), context_(std::make_unique<QObject>())
{
    if (execution_ == Execution::Background) {
        worker_ = std::make_unique<SerialWorker>();
        releaseVault_ = new QTimer(context_.get());
        releaseVault_->setSingleShot(true);
        // The timer only posts the release, so in Background mode the vault is used on the worker
        // alone. The job holds its own reference to the vault and does not need the host.
        QObject::connect(releaseVault_, &QTimer::timeout, context_.get(), [this] {
            worker_->post([vault = vault_] { vault->release(); });
        });
        worker_->post([vault = vault_] { vault->prepare(); });
        // Starts the wait now, so that the connection opened by prepare is let go even if no call
        // ever comes.
        keepVaultOpen();
    }
    channel_.setMethodCallHandler(
        [this](const engine::MethodCall& call, const engine::MethodResult& result) { handle(call, result); });
}

// Defined here because destroying worker_ needs the complete SerialWorker. Members go in reverse
// order, so context_ is gone before worker_, and a job that finishes during the teardown finds its
// reply dropped.
WindowChannelHost::~WindowChannelHost() = default;

void WindowChannelHost::handle(const engine::MethodCall& call, const engine::MethodResult& result)
{
    auto checked = checkCredentialCall(call);
    if (auto* immediate = std::get_if<MethodReply>(&checked)) {
        answer(result, *immediate);
        return;
    }
    auto request = std::make_shared<CredentialRequest>(std::move(std::get<CredentialRequest>(checked)));
    if (execution_ == Execution::Inline) {
        MethodReply reply = performCredentialRequest(*request, *vault_);
        // With no timer in this mode, the vault is released after every call.
        vault_->release();
        answer(result, reply);
        return;
    }
    keepVaultOpen();
    QPointer<QObject> context(context_.get());
    std::shared_ptr<CredentialVault> vault = vault_;
    WindowChannelHost* host = this; // alive while the context is
    // The job shares ownership of request and vault, so both outlive the host if need be. The
    // result sits in an optional so that the job can give up its copy before the reply is posted.
    worker_->post([request, vault, pending = std::optional<engine::MethodResult>(result), context, host]() mutable {
        auto reply = std::make_shared<MethodReply>(performCredentialRequest(*request, *vault));
        engine::MethodResult result = std::move(*pending);
        pending.reset();
        // Back to the interface thread, where the context is checked: once the
        // host is gone the reply is wiped and dropped.
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application object nothing can be queued, and the reply is wiped below
        // instead.
        const bool posted = app && QMetaObject::invokeMethod(
                                       app,
                                       [reply, result = std::move(result), context, host]() {
                                           if (context) {
                                               // The wait restarts from the answer too: a call at 0
                                               // ms answered at 500 ms keeps the vault open until
                                               // at least 2500 ms.
                                               host->keepVaultOpen();
                                               answer(result, *reply);
                                           } else {
                                               engine::secureWipe(reply->value);
                                           }
                                       },
                                       Qt::QueuedConnection);
        if (!posted)
            engine::secureWipe(reply->value);
    });
}

void WindowChannelHost::keepVaultOpen()
{
    // The timer is null in Inline mode; starting a running timer begins its full wait again.
    if (releaseVault_)
        releaseVault_->start(keepVaultOpenMs);
}

void WindowChannelHost::postVisible(const QString& reason)
{
    channel_.invokeMethod(engine::window_channel::visible, engine::Value(reason));
}

} // namespace quillory::runner
