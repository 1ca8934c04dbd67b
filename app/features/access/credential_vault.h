#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quillory {

// An error reply of the runner's channel: its code ("invalid", "vault", ...)
// and message. Messages never hold a credential value.
class CredentialChannelError : public std::runtime_error {
public:
    CredentialChannelError(const QString& code, const QString& message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), code_(code)
    {
    }
    const QString& code() const { return code_; }

private:
    QString code_;
};

// The application's side of the runner channel for credentials: one method
// call with a map of arguments, answered later. A null QVariant is a null
// reply; an error reply throws CredentialChannelError.
class CredentialChannel {
public:
    virtual ~CredentialChannel() = default;
    virtual QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) = 0;
};

// The process-wide channel, set by the application entry once the engine's
// channel exists. Without one every vault call fails with "vault".
void setCredentialChannel(std::shared_ptr<CredentialChannel> channel);
std::shared_ptr<CredentialChannel> credentialChannel();

// The store of credential entries by name.
class CredentialVault {
public:
    virtual ~CredentialVault() = default;
    // The entry's text, none when there is no such entry.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    // Stores the text, replacing an earlier value.
    virtual QCoro::Task<void> write(QString name, QString text) = 0;
};

// The system vault over the runner channel ("readCredential", "writeCredential").
class SystemCredentialVault : public CredentialVault {
public:
    // Without a channel the process-wide one is used at each call.
    explicit SystemCredentialVault(std::shared_ptr<CredentialChannel> channel = nullptr);
    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<void> write(QString name, QString text) override;

private:
    std::shared_ptr<CredentialChannel> channel() const;
    std::shared_ptr<CredentialChannel> channel_;
};

} // namespace quillory
