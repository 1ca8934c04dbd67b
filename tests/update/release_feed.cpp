/*
 * Plays the update server for tests: a local HTTP service hands out a signed manifest and the
 * archive it describes. Publishing signs the record with a key pair made for this feed and stores
 * both replies; the handlers look them up at each request, so a new reply counts from the next
 * request on. Until something is published, both addresses answer 404. The request counters read
 * what the service recorded.
 */
#include "release_feed.h"

#include <QCryptographicHash>

#include <sodium.h>

#include <stdexcept>

namespace quillory::testing {

// Both buffers get their full size first, because libsodium writes the keys straight into them.
ReleaseKey::ReleaseKey() : publicKey_(crypto_sign_PUBLICKEYBYTES, '\0'), secretKey_(crypto_sign_SECRETKEYBYTES, '\0')
{
    // sodium_init returns 1 when the library is already set up, so only a negative value is a
    // failure and several keys can be made in one process.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium is not usable");
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey_.data()),
                        reinterpret_cast<unsigned char*>(secretKey_.data()));
}

QString ReleaseKey::publicKey() const
{
    return QString::fromLatin1(publicKey_.toBase64());
}

QByteArray ReleaseKey::sign(const QByteArray& message) const
{
    // The signature is detached: it has a fixed size and does not contain the message, so its
    // length need not be asked for.
    QByteArray signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey_.constData()));
    return signature;
}

QByteArray archiveBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    // Same size and seed give the same bytes, with the arithmetic wrapping at 32 bits. For seed 0
    // the state starts at 1, becomes 1015568748, and its top byte gives 60 as the first byte. The
    // top byte is taken because the low bits of such a generator repeat after short cycles.
    quint32 state = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString archiveName(const QString& version, qint64 build)
{
    // Version 1.2 and build 7 give jelvor-windows-1.2-b7.zip.
    return QStringLiteral("jelvor-windows-%1-b%2.zip").arg(version).arg(build);
}

Json releaseRecord(qint64 build, const QString& version, const QByteArray& archive, const QString& notes)
{
    // Size and checksum are taken from the given bytes, so the record fits its archive until a
    // test changes a field.
    Json record = Json::object();
    record["platform"] = "windows";
    record["version"] = json::toStd(version);
    record["build"] = build;
    record["file"] = json::toStd(archiveName(version, build));
    record["size"] = archive.size();
    record["sha256"] = json::toStd(sha256Hex(archive));
    record["notes"] = json::toStd(notes);
    record["published"] = "2025-03-01T09:00:00Z";
    return record;
}

QByteArray envelope(const QByteArray& payload, const QByteArray& signature)
{
    Json body = Json::object();
    // The payload travels as a string and not as nested JSON, so the reader gets back exactly the
    // bytes that were signed.
    body["payload"] = payload.toStdString();
    body["signature"] = signature.toBase64().toStdString();
    return json::dumpBytes(body);
}

ReleaseFeed::ReleaseFeed()
{
    if (!service.listen())
        throw std::runtime_error("the feed double cannot listen");
    manifestReply_ = ScriptedReply::json(404, Json{{"detail", "Not Found"}});
    archiveReply_ = ScriptedReply::json(404, Json{{"detail", "Not Found"}});
    // The handlers capture this, so the feed must stay at its address while the service runs.
    service.on("GET", QStringLiteral("/updates/windows.json"), [this](const RecordedRequest&) { return manifestReply_; });
    service.on("GET", QStringLiteral("/updates/{file}"), [this](const RecordedRequest& request) {
        if (request.params.value(QStringLiteral("file")) != archiveFile_)
            return ScriptedReply::json(404, Json{{"detail", "Not Found"}});
        return archiveReply_;
    });
}

QUrl ReleaseFeed::feedAddress() const
{
    return QUrl(service.baseUrl().toString() + QStringLiteral("/updates"));
}

QByteArray ReleaseFeed::signedManifest(const QByteArray& payload) const
{
    return envelope(payload, key.sign(payload));
}

void ReleaseFeed::publish(const Json& record, const QByteArray& archive)
{
    // The record is signed as given, without a check against the archive, so a test can publish a
    // validly signed record that does not match.
    manifestReply_ = ScriptedReply::text(200, signedManifest(json::dumpBytes(record)), "application/json");
    archiveFile_ = json::toQString(record.value("file", std::string()));
    archiveReply_ = ScriptedReply::text(200, archive, "application/zip");
}

QByteArray ReleaseFeed::publish(qint64 build, const QString& version, qsizetype size)
{
    // The build number is the seed, so different builds get different contents.
    const QByteArray archive = archiveBytes(size, quint32(build));
    publish(releaseRecord(build, version, archive), archive);
    return archive;
}

void ReleaseFeed::manifestAnswers(const ScriptedReply& reply)
{
    manifestReply_ = reply;
}

void ReleaseFeed::archiveAnswers(const ScriptedReply& reply)
{
    archiveReply_ = reply;
}

qsizetype ReleaseFeed::manifestRequests() const
{
    return service.requests(QStringLiteral("/updates/windows.json")).size();
}

qsizetype ReleaseFeed::archiveRequests() const
{
    // Counts every request below /updates/ except the manifest, including those for unknown files
    // that were answered with 404.
    qsizetype n = 0;
    for (const auto& request : service.requests())
        if (request.path.startsWith(QStringLiteral("/updates/")) && request.path != QStringLiteral("/updates/windows.json"))
            ++n;
    return n;
}

} // namespace quillory::testing
