#include "features/agent/data/agent_server_config.h"

#include "core/json/json.h"
#include "core/platform/user_folders.h"
#include "features/access/desktop_credentials.h"
#include "features/access/file_replace.h"
#include "features/agent/data/http_client.h"
#include "features/agent/data/service_request.h"

#include <QFile>

#include <memory>

namespace quillory {

namespace {

const QString kEnvironmentLabel = QStringLiteral("QUILLORY_URL / QUILLORY_TOKEN");

std::optional<QString> environmentAddress()
{
    const QString value = qEnvironmentVariable("QUILLORY_URL");
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

QString AgentServerConfig::defaultAddress()
{
    return QStringLiteral(QUILLORY_SERVICE_URL);
}

std::optional<QString> AgentServerConfig::file()
{
    const auto home = userHome();
    if (!home)
        return std::nullopt;
    return *home + QStringLiteral("/.quillory/server.json");
}

AgentServerConfig::Source AgentServerConfig::readAddress(const AccessTexts& texts)
{
    // An administrator's address in the environment comes first.
    if (auto address = environmentAddress())
        return {address, kEnvironmentLabel};
    const auto path = file();
    if (!path || !QFile::exists(*path))
        return {std::nullopt, kEnvironmentLabel};
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly))
        throw AgentConfigException(texts.unreadableConfig(*path));
    Json decoded;
    try {
        decoded = json::parse(f.readAll());
    } catch (const JsonError&) {
        throw AgentConfigException(texts.unreadableConfig(*path));
    }
    if (!decoded.is_object())
        return {std::nullopt, *path};
    const auto url = decoded.find("url");
    if (url == decoded.end() || url->is_null())
        return {std::nullopt, *path};
    if (!url->is_string())
        throw AgentConfigException(texts.unreadableConfig(*path));
    return {json::toQString(url->get<std::string>()), *path};
}

QUrl AgentServerConfig::validateAddress(const std::optional<QString>& address, const QString& label,
                                        const AccessTexts& texts)
{
    const QString text = address && !address->isEmpty() ? *address : defaultAddress();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !url.host().isEmpty()) {
        if (scheme == QLatin1String("https"))
            return url;
        const QString host = url.host();
        if (scheme == QLatin1String("http") &&
            (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1")))
            return url;
    }
    throw AgentConfigException(texts.invalidAddress(label, text));
}

QUrl AgentServerConfig::server(const AccessTexts& texts)
{
    const Source source = readAddress(texts);
    return validateAddress(source.address, source.label, texts);
}

AgentServerConfig AgentServerConfig::load(const AccessTexts& texts, const DesktopCredentials& credentials)
{
    const Source source = readAddress(texts);
    const auto& key = credentials.key();
    if (!key || key->isEmpty())
        throw AgentConfigException(texts.missingKey);
    return AgentServerConfig(validateAddress(source.address, source.label, texts), *key);
}

AgentServerConfig AgentServerConfig::load(const AccessTexts& texts)
{
    return load(texts, DesktopCredentials::instance());
}

QCoro::Task<void> AgentServerConfig::saveKey(QString key, DesktopCredentials& credentials)
{
    co_await credentials.save(key, true, true);
}

QCoro::Task<void> AgentServerConfig::saveKey(QString key)
{
    co_await DesktopCredentials::instance().save(key, true, true);
}

QCoro::Task<KeyCheckResult> AgentServerConfig::check(QString candidateKey, AccessTexts texts, KeyCheckLimits limits)
{
    co_return co_await check(std::move(candidateKey), std::move(texts), limits, &DesktopCredentials::instance());
}

QCoro::Task<KeyCheckResult> AgentServerConfig::check(QString candidateKey, AccessTexts texts, KeyCheckLimits limits,
                                                     const DesktopCredentials* credentials)
{
    QUrl base;
    try {
        base = server(texts);
    } catch (const AgentConfigException& error) {
        co_return KeyCheckResult{KeyCheck::unverified, error.message()};
    }

    // A client of its own, so the check neither waits for nor disturbs the
    // service client's requests.
    auto client = std::make_unique<HttpClient>(limits.connect);
    KeyCheckResult result{KeyCheck::unverified, std::nullopt};
    try {
        HttpRequest request;
        request.method = "GET";
        request.url = serviceEndpoint(base, QStringLiteral("/v1/tools"));
        authorizeServiceRequest(request, candidateKey, *credentials);
        auto reply = client->send(request, HttpLimits{limits.head, limits.silence, {}, limits.maxBodyBytes});
        co_await reply->head();
        const QString body = decodeUtf8Body(co_await reply->readAll());
        const int status = reply->status();
        if (status == 200)
            result = {KeyCheck::accepted, std::nullopt};
        else if (status == 401 || status == 403 || status == 426)
            result = {KeyCheck::rejected, serverDetail(texts, body, status)};
        else
            result = {KeyCheck::unverified, serverDetail(texts, body, status)};
    } catch (const std::exception& error) {
        result = {KeyCheck::unverified, connectionProblem(texts, error, base)};
    }
    client->close(true);
    co_return result;
}

void AgentServerConfig::resetAddress(const AccessTexts& texts)
{
    if (environmentAddress())
        throw AgentConfigException(texts.addressFromEnvironment);
    const auto path = file();
    if (!path || !QFile::exists(*path))
        return;
    Json decoded;
    {
        QFile f(*path);
        if (!f.open(QIODevice::ReadOnly))
            throw AgentConfigException(texts.unreadableConfig(*path));
        try {
            decoded = json::parse(f.readAll());
        } catch (const JsonError&) {
            throw AgentConfigException(texts.unreadableConfig(*path));
        }
    }
    if (!decoded.is_object())
        throw AgentConfigException(texts.unreadableConfig(*path));
    if (!decoded.contains("url"))
        return;
    decoded.erase("url");
    const std::string text = decoded.dump(2);
    if (!replaceFileContent(*path, QByteArray(text.data(), qsizetype(text.size()))))
        throw AgentConfigException(texts.unreadableConfig(*path));
}

} // namespace quillory
