/*
 * Keeps a small set of flags about the service up to date by asking it at intervals. The timer,
 * lifecycle changes and start() all lead to check(), which sends one request, suspends until the
 * reply is read and turns the status code and JSON body into flags and a message. checking_ keeps
 * checks from overlapping, and disposed_, once set, is final. Listeners get changed() when a check
 * begins and again when it ends, unless the status was disposed meanwhile.
 */
#include "features/access/service_status.h"

#include "core/json/json.h"
#include "core/platform/app_lifecycle.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/data/agent_server_config.h"
#include "features/agent/data/http_client.h"
#include "features/agent/data/service_request.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace quillory {

namespace {

// A reply the status cannot use.
class StatusReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

// Connecting is part of opening, so the smaller limit wins: 8000 ms against 10000 ms gives 8000.
// options_ is declared before client_ and so is already filled when the client is made. The timer
// is only set up here; start() runs it.
ServiceStatus::ServiceStatus(const AccessTexts& texts, DesktopCredentials& credentials, ServiceStatusOptions options,
                             QObject* parent)
    : QObject(parent),
      texts_(texts),
      credentials_(&credentials),
      options_(std::move(options)),
      client_(std::make_unique<HttpClient>(std::min(options_.connect, options_.open)))
{
    timer_.setInterval(options_.poll);
    connect(&timer_, &QTimer::timeout, this, &ServiceStatus::startCheck);
}

ServiceStatus::~ServiceStatus()
{
    dispose();
}

void ServiceStatus::start()
{
    if (disposed_)
        return;
    timer_.start();
    if (options_.followLifecycle) {
        lifecycle_ = connect(&AppLifecycle::instance(), &AppLifecycle::changed, this,
                             [this](LifecycleState state) { lifecycleChanged(state == LifecycleState::resumed); });
    }
    // A lookup may answer after this object is gone; the guarded pointer then drops the answer.
    QPointer<ServiceStatus> self(this);
    auto answer = [self](QString version) {
        if (self)
            self->version_ = std::move(version);
    };
    if (options_.versionLookup)
        options_.versionLookup(answer);
    else
        QTimer::singleShot(0, this, [answer]() { answer(QStringLiteral(QUILLORY_VERSION "+" QUILLORY_BUILD_NUMBER)); });
    // The timer first fires a whole interval after it starts, so the first check is queued
    // separately. The built-in version is queued ahead of it; with a custom lookup the version may
    // still be empty in the first report.
    QTimer::singleShot(0, this, &ServiceStatus::startCheck);
}

void ServiceStatus::lifecycleChanged(bool resumed)
{
    // Stored even when a check is already running and startCheck() does nothing; the next check
    // then reports the new value.
    foreground_ = resumed;
    startCheck();
}

void ServiceStatus::startCheck()
{
    // check() never throws, so nothing can be lost by not awaiting it.
    (void)check();
}

QCoro::Task<void> ServiceStatus::check()
{
    // A call made during a check is dropped, not queued; the next poll makes up for it.
    if (disposed_ || checking_)
        co_return;
    checking_ = true;
    emit changed();

    // The object can be destroyed while the coroutine is suspended, so self is tested before
    // members are touched after a wait.
    QPointer<ServiceStatus> self(this);
    const auto& key = credentials_->key();
    // A key that is stored but not yet validated still uses the public GET.
    const bool signedIn = key.has_value() && credentials_->validated();
    try {
        const QUrl base = AgentServerConfig::server(texts_);
        HttpRequest request;
        request.method = signedIn ? "POST" : "GET";
        request.url = serviceEndpoint(base, signedIn ? QStringLiteral("/v1/client/presence")
                                                     : QStringLiteral("/v1/client/status"));
        credentials_->authorize(request);
        if (signedIn) {
            request.setHeader("authorization", "Bearer " + key->toUtf8());
            request.setHeader("content-type", "application/json; charset=utf-8");
            Json body = Json::object();
            body["area"] = json::toStd(credentials_->area());
            body["version"] = json::toStd(version_);
            body["foreground"] = foreground_;
            body["platform"] = "windows";
            request.body = json::dumpBytes(body);
        }
        auto reply = client_->send(request, HttpLimits{options_.head, options_.chunk, {}, options_.maxBodyBytes});
        co_await reply->head();
        const QByteArray bytes = co_await reply->readAll();
        if (!self)
            co_return;
        // Disposed but not destroyed: the flag is reset and no signal is sent.
        if (disposed_) {
            checking_ = false;
            co_return;
        }

        // Decoding comes before the status code is looked at, so a body that is not a JSON object,
        // such as [], ends in the catch below whatever the status.
        const Json decoded = json::parse(decodeUtf8Body(bytes).toUtf8());
        if (!decoded.is_object())
            throw StatusReplyError("status response");
        const int status = reply->status();
        if (status == 401 || status == 403 || status == 426) {
            keyRejected_ = true;
            message_ = json::optString(decoded, "detail").value_or(texts_.keyRefused);
        } else if (status == 503) {
            maintenance_ = true;
            unreachable_ = false;
            auto text = json::optString(decoded, "message");
            if (!text)
                text = json::optString(decoded, "detail");
            message_ = text.value_or(texts_.maintenance);
        } else if (status == 200 && decoded.contains("schema") && decoded["schema"].is_number() &&
                   decoded["schema"].get<double>() == 1.0 && decoded.contains("maintenance") &&
                   decoded["maintenance"].is_boolean()) {
            maintenance_ = decoded["maintenance"].get<bool>();
            message_ = json::optString(decoded, "message").value_or(QString());
            unreachable_ = false;
            keyRejected_ = false;
        } else {
            throw StatusReplyError("unsupported service status");
        }
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        // A failed check marks the service unreachable and leaves the last message and the other
        // findings in place.
        if (!disposed_)
            unreachable_ = true;
        const auto* http = dynamic_cast<const HttpError*>(&error);
        qDebug("service status: check failed (%s)", http ? "no usable reply" : "unusable reply");
    }
    checking_ = false;
    if (!disposed_)
        emit changed();
}

void ServiceStatus::dispose()
{
    if (disposed_)
        return;
    // Set before the client is closed, so that a check resumed by the closing finds it and emits
    // nothing.
    disposed_ = true;
    timer_.stop();
    if (lifecycle_)
        disconnect(lifecycle_);
    client_->close(true);
}

} // namespace quillory
