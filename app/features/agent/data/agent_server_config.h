#pragma once

#include "features/access/access_texts.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quillory {

class DesktopCredentials;

// A configuration problem the user must act on; the message is for the user.
class AgentConfigException : public std::runtime_error {
public:
    explicit AgentConfigException(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The outcome of a key check, in this order.
enum class KeyCheck { accepted, rejected, unverified };

struct KeyCheckResult {
    KeyCheck outcome;
    std::optional<QString> text;
};

// Limits of the key check; tests shorten them.
struct KeyCheckLimits {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds head{20000};
    std::chrono::milliseconds silence{20000};
    qint64 maxBodyBytes = 1048576;
};

// Where the hosted service is and which key to present.
class AgentServerConfig {
public:
    AgentServerConfig(QUrl baseUri, QString key) : baseUri_(std::move(baseUri)), key_(std::move(key)) {}

    const QUrl& baseUri() const { return baseUri_; }
    const QString& key() const { return key_; }

    // The built-in public address of the service.
    static QString defaultAddress();

    // The per-user server file ("<home>/.quillory/server.json"), none
    // without a home folder.
    static std::optional<QString> file();

    // The validated base address; the address of QUILLORY_URL when set, else
    // that of the server file, else the default. Throws AgentConfigException.
    static QUrl server(const AccessTexts& texts);

    // The address and the stored key. Throws AgentConfigException.
    static AgentServerConfig load(const AccessTexts& texts, const DesktopCredentials& credentials);
    static AgentServerConfig load(const AccessTexts& texts);

    // Stores an accepted key, validated and acknowledged.
    static QCoro::Task<void> saveKey(QString key, DesktopCredentials& credentials);
    static QCoro::Task<void> saveKey(QString key);

    // Asks the service whether it accepts the candidate key. Never throws.
    static QCoro::Task<KeyCheckResult> check(QString candidateKey, AccessTexts texts, KeyCheckLimits limits = {});
    static QCoro::Task<KeyCheckResult> check(QString candidateKey, AccessTexts texts, KeyCheckLimits limits,
                                             const DesktopCredentials* credentials);

    // Removes the address from the server file. Throws AgentConfigException.
    static void resetAddress(const AccessTexts& texts);

    // Accepts https anywhere and http only on this computer.
    static QUrl validateAddress(const std::optional<QString>& address, const QString& label, const AccessTexts& texts);

private:
    struct Source {
        std::optional<QString> address;
        QString label;
    };
    static Source readAddress(const AccessTexts& texts);

    QUrl baseUri_;
    QString key_;
};

} // namespace quillory
