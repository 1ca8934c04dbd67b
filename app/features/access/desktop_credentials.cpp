/*
 * Holds a device id and an access key in memory, backed by two vault entries, and puts the id, the
 * disclosure flag and the area on outgoing requests. initialize() reads or creates the id, reads
 * the access entry, then moves an old key out of the server file; it emits changed() after success
 * and failure alike. The object can be deleted during a wait, so code that touches members after
 * one checks a QPointer first.
 */
#include "features/access/desktop_credentials.h"

#include "core/json/json.h"
#include "features/agent/data/agent_server_config.h"
#include "features/access/file_replace.h"
#include "features/agent/data/http_client.h"

#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include <sodium.h>


namespace quillory {

DesktopCredentials& DesktopCredentials::instance()
{
    static DesktopCredentials* credentials = new DesktopCredentials(std::make_shared<SystemCredentialVault>());
    return *credentials;
}

DesktopCredentials::DesktopCredentials(std::shared_ptr<CredentialVault> vault, QObject* parent)
    : QObject(parent), vault_(std::move(vault))
{
}

QString DesktopCredentials::newDeviceId()
{
    if (sodium_init() < 0)
        throw std::runtime_error("secure random source unavailable");
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), std::size_t(bytes.size()));
    // 32 bytes are 256 bits, which at six bits a character give 43 characters without padding: the
    // length isDeviceId() demands.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool DesktopCredentials::isDeviceId(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return pattern.match(text).hasMatch();
}

QCoro::Task<void> DesktopCredentials::verifiedWrite(QString name, QString text)
{
    // The local pointer keeps the vault alive and spares touching members after a wait. A write
    // counts only when reading it back gives the same text.
    auto vault = vault_;
    co_await vault->write(name, text);
    const auto back = co_await vault->read(name);
    if (!back || *back != text)
        throw CredentialFormatError("credential write verification");
}

QCoro::Task<void> DesktopCredentials::moveKeyFromServerFile()
{
    const auto path = AgentServerConfig::file();
    if (!path || !QFile::exists(*path))
        co_return;
    Json object;
    {
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) {
            qDebug("credentials: the server file cannot be read; an old key in it is not moved");
            co_return;
        }
        QByteArray bytes = file.readAll();
        try {
            object = json::parse(bytes);
        } catch (const JsonError&) {
            // Null fails the is_object() test below, so damaged text and valid JSON of another
            // kind take the same exit.
            object = nullptr;
        }
        sodium_memzero(bytes.data(), std::size_t(bytes.size()));
    }
    // A damaged file is the address reader's to report, not a vault failure.
    if (!object.is_object()) {
        qDebug("credentials: the server file is not a JSON object; an old key in it is not moved");
        co_return;
    }
    const auto token = object.find("token");
    if (token == object.end() || !token->is_string() || token->get_ref<const std::string&>().empty())
        co_return;
    QPointer<DesktopCredentials> self(this);
    // A key already loaded from the vault wins and the file's copy is just dropped. Otherwise the
    // old key is saved as not validated and without disclosure.
    if (!key_) {
        co_await save(json::toQString(token->get<std::string>()), false, false);
        if (!self)
            co_return;
    }
    // A failed save throws before this point, so the file keeps its copy until the vault holds a
    // key. If the object died during the save, the token stays until a later initialize() removes
    // it.
    object.erase("token");
    if (!replaceFileContent(*path, json::dumpBytes(object)))
        throw std::runtime_error("cannot rewrite the server file");
}

QCoro::Task<void> DesktopCredentials::initialize()
{
    QPointer<DesktopCredentials> self(this);
    ready_ = false;
    vaultUnavailable_ = false;
    try {
        auto vault = vault_;
        auto device = co_await vault->read(QString::fromLatin1(deviceEntry));
        if (!self)
            co_return;
        if (!device) {
            const QString fresh = newDeviceId();
            co_await verifiedWrite(QString::fromLatin1(deviceEntry), fresh);
            if (!self)
                co_return;
            device = fresh;
        }
        deviceId_ = device;
        // A malformed stored id fails the load instead of being replaced by a new one.
        if (!isDeviceId(*deviceId_))
            throw CredentialFormatError("device");

        const auto access = co_await vault->read(QString::fromLatin1(accessEntry));
        if (!self)
            co_return;
        if (access) {
            const Json entry = json::parse(access->toUtf8());
            if (!entry.is_object())
                throw CredentialFormatError("access entry");
            key_ = json::optString(entry, "key");
            const auto validated = entry.find("validated");
            validated_ = validated != entry.end() && validated->is_boolean() && validated->get<bool>();
            const auto disclosure = entry.find("disclosure");
            disclosure_ = disclosure != entry.end() && disclosure->is_string() && disclosure->get<std::string>() == "1";
        }

        // Has to follow the access entry, as key_ decides whether the file's key is used. A save
        // in there emits changed() while ready_ is still false.
        co_await moveKeyFromServerFile();
        if (!self)
            co_return;
        ready_ = true;
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        // Only the kind of failure: a message could quote an entry's content.
        qDebug("credentials: loading failed (%s)",
               dynamic_cast<const CredentialChannelError*>(&error) ? "channel"
               : dynamic_cast<const CredentialFormatError*>(&error) ? error.what()
                                                                     : "entry");
        vaultUnavailable_ = true;
        key_.reset();
        validated_ = false;
    }
    emit changed();
}

QCoro::Task<void> DesktopCredentials::save(QString key, bool validated, bool disclosure)
{
    QPointer<DesktopCredentials> self(this);
    Json entry = Json::object();
    entry["key"] = json::toStd(key);
    entry["validated"] = validated;
    // Stored as the text "1" or null; initialize() reads anything but that text, even a JSON true,
    // as no disclosure.
    entry["disclosure"] = disclosure ? Json("1") : Json(nullptr);
    co_await verifiedWrite(QString::fromLatin1(accessEntry), json::toQString(json::dump(entry)));
    if (!self)
        co_return;
    // Memory follows only after the verified write, so a failed one leaves the old values in
    // place.
    key_ = key;
    validated_ = validated;
    disclosure_ = disclosure;
    emit changed();
}

void DesktopCredentials::authorize(HttpRequest& request) const
{
    // Empty until the id has been read or created, so earlier requests carry no device header.
    if (deviceId_)
        request.setHeader("X-Jelvor-Device", deviceId_->toUtf8());
    if (disclosure_)
        request.setHeader("X-Jelvor-Disclosure", "1");
    request.setHeader("X-Jelvor-Area", area_.toUtf8());
}

} // namespace quillory
