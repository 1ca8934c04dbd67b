#pragma once

#include "features/access/credential_vault.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quillory {

struct HttpRequest;

// A stored credential that is not what it should be ("device"), or a write
// that did not read back ("credential write verification").
class CredentialFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What identifies this computer and its user to the service: the device id,
// the access key with its two flags, and the interface area in use. The key
// and the device id live in the credential vault.
class DesktopCredentials : public QObject {
    Q_OBJECT
public:
    static constexpr const char* deviceEntry = "jelvor.device.v1";
    static constexpr const char* accessEntry = "jelvor.access.v1";

    // The one process-wide instance, over the system vault.
    static DesktopCredentials& instance();

    explicit DesktopCredentials(std::shared_ptr<CredentialVault> vault, QObject* parent = nullptr);

    // Reads or makes the device id, reads the access entry and moves a key
    // left in the server file into the vault. Never throws; notifies at the end.
    QCoro::Task<void> initialize();

    // Stores the access entry, read back to verify; only then takes the
    // values and notifies. A failure reaches the caller and changes nothing.
    QCoro::Task<void> save(QString key, bool validated, bool disclosure);

    // The identifying headers. Redirects are never followed by our client.
    void authorize(HttpRequest& request) const;

    const std::optional<QString>& key() const { return key_; }
    const std::optional<QString>& deviceId() const { return deviceId_; }
    bool disclosure() const { return disclosure_; }
    bool validated() const { return validated_; }
    bool ready() const { return ready_; }
    bool vaultUnavailable() const { return vaultUnavailable_; }

    // Written by the shell's activity regions; changing it notifies nobody.
    const QString& area() const { return area_; }
    void setArea(const QString& area) { area_ = area; }

    const std::shared_ptr<CredentialVault>& vault() const { return vault_; }
    void setVault(std::shared_ptr<CredentialVault> vault) { vault_ = std::move(vault); }

    // 32 secure random bytes in unpadded URL-safe Base64: 43 characters.
    static QString newDeviceId();
    static bool isDeviceId(const QString& text);

signals:
    void changed();

private:
    QCoro::Task<void> verifiedWrite(QString name, QString text);
    QCoro::Task<void> moveKeyFromServerFile();

    std::shared_ptr<CredentialVault> vault_;
    std::optional<QString> key_;
    std::optional<QString> deviceId_;
    bool disclosure_ = false;
    bool validated_ = false;
    bool ready_ = false;
    bool vaultUnavailable_ = false;
    QString area_ = QStringLiteral("chat");
};

} // namespace quillory
