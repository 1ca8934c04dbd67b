#pragma once

#include "features/access/access_texts.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace quillory {

class DesktopCredentials;
class HttpClient;

// Timings and sources of a ServiceStatus; tests shorten the limits and
// answer the version lookup themselves.
struct ServiceStatusOptions {
    std::chrono::milliseconds poll{30000};
    std::chrono::milliseconds connect{8000};
    std::chrono::milliseconds open{10000};  // opening the request (covers connecting)
    std::chrono::milliseconds head{10000};  // the reply head
    std::chrono::milliseconds chunk{10000}; // each chunk of the body
    qint64 maxBodyBytes = 65536;
    // Asks for the program's version and build; the answer comes later
    // through the callback. Empty: the built-in version, on the next turn.
    std::function<void(std::function<void(QString)>)> versionLookup;
    // Follow the application's lifecycle (off in tests that drive it).
    bool followLifecycle = true;
};

// The application's view of the service: reachable, under maintenance, key
// refused. Polls the public status before sign-in; once a validated key is
// stored every check is also a presence report.
class ServiceStatus : public QObject {
    Q_OBJECT
public:
    ServiceStatus(const AccessTexts& texts, DesktopCredentials& credentials, ServiceStatusOptions options = {},
                  QObject* parent = nullptr);
    ~ServiceStatus() override;

    // Starts the poll, the lifecycle listener and the version lookup, and
    // queues the first check.
    void start();
    // One check. Never throws; does nothing while another check runs or
    // after dispose().
    QCoro::Task<void> check();
    // Stops everything; a check in flight ends quietly.
    void dispose();

    // A lifecycle change: foreground is whether the application is resumed.
    void lifecycleChanged(bool resumed);

    bool maintenance() const { return maintenance_; }
    bool unreachable() const { return unreachable_; }
    bool checking() const { return checking_; }
    bool keyRejected() const { return keyRejected_; }
    bool disposed() const { return disposed_; }
    bool foreground() const { return foreground_; }
    const QString& message() const { return message_; }
    const QString& version() const { return version_; }

signals:
    void changed();

private:
    void startCheck();

    AccessTexts texts_;
    DesktopCredentials* credentials_;
    ServiceStatusOptions options_;
    std::unique_ptr<HttpClient> client_;
    QTimer timer_;
    QMetaObject::Connection lifecycle_;
    bool maintenance_ = false;
    bool unreachable_ = false;
    bool checking_ = false;
    bool keyRejected_ = false;
    bool disposed_ = false;
    bool foreground_ = true;
    QString message_;
    QString version_;
};

} // namespace quillory
