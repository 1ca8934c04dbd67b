/*
 * Talks to the release feed: latest() fetches the manifest and verifies it with the public key,
 * and the Release it returns drives download() and later verifyArchive(). Requests go through
 * get(), which hands back a reply only for status 200. An archive is streamed into a partial file
 * and takes its final name only after size and hash agree. Both download() and verifyArchive()
 * rely on matches() to judge a file already on disk.
 */
#include "features/update/update_source.h"

#include "core/platform/file_system_exception.h"
#include "features/agent/data/agent_server_config.h"
#include "features/agent/data/http_client.h"
#include "features/update/release_rejected.h"
#include "features/update/release_signing_key.h"
#include "features/update/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

namespace quillory {

UpdateSourceOptions UpdateSourceOptions::forThisComputer()
{
    UpdateSourceOptions options;
    QString base = AgentServerConfig::defaultAddress();
    // All trailing slashes go, so that appending "/updates" cannot produce a double slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    options.feedAddress = QUrl(base + QStringLiteral("/updates"));
    options.publicKey = releaseSigningKey();
    return options;
}

UpdateSource::UpdateSource(UpdateSourceOptions options)
    : options_(std::move(options)), client_(std::make_unique<HttpClient>(options_.connect))
{
}

UpdateSource::~UpdateSource() = default;

QUrl UpdateSource::manifestAddress() const
{
    return QUrl(options_.feedAddress.toString() + QLatin1Char('/') + platform + QStringLiteral(".json"));
}

QUrl UpdateSource::archiveAddress(const Release& release) const
{
    return QUrl(options_.feedAddress.toString() + QLatin1Char('/') + release.file());
}

void UpdateSource::close()
{
    client_->close(true);
}

Task<std::unique_ptr<HttpReply>> UpdateSource::get(QUrl address)
{
    // The coroutine's frame holds only a raw this; the shared pointer keeps the object, and with
    // it the client, alive while the request waits.
    auto self = shared_from_this();
    HttpRequest request;
    request.url = address;
    request.setHeader("cache-control", "no-cache");
    HttpLimits limits;
    limits.head = options_.head;
    limits.silence = options_.silence;
    std::unique_ptr<HttpReply> reply = client_->send(request, limits);
    co_await reply->head();
    if (reply->status() == 200)
        co_return reply;

    // Redirects are not followed: a feed that moves is a feed that fails.
    const int status = reply->status();
    // The timer sees the reply through a QPointer, which becomes null once the reply is destroyed,
    // so a late timeout does not touch freed memory.
    QPointer<HttpReply> reading(reply.get());
    TimerHandle limit = Scheduler::system().start(options_.discard.count(), [reading] {
        if (reading)
            reading->abort();
    });
    try {
        while (co_await reply->nextChunk()) {
        }
    } catch (const HttpError&) {
        // The body only keeps the connection usable; losing it changes nothing.
    }
    throw HttpError(HttpErrorKind::other, QString::number(status) + QStringLiteral(" from ") + address.toString());
}

Task<Release> UpdateSource::latest()
{
    auto self = shared_from_this();
    std::unique_ptr<HttpReply> reply = co_await get(manifestAddress());
    QByteArray body;
    while (std::optional<QByteArray> chunk = co_await reply->nextChunk()) {
        body += *chunk;
        // Checked after each chunk, so an endless body is stopped at the first chunk that passes
        // the limit. A body of exactly maxManifestBytes is accepted.
        if (body.size() > options_.maxManifestBytes) {
            reply->abort();
            throw ReleaseRejected(QStringLiteral("the manifest is too large"));
        }
    }
    // Decoding serves only as a validity test. Verification below gets the raw bytes as received,
    // not the decoded text.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(body);
    if (utf8.hasError())
        throw AppException(QStringLiteral("the manifest is not valid UTF-8"));
    co_return Release::verify(body, options_.publicKey);
}

Task<bool> UpdateSource::matches(Release release, QString file)
{
    const QFileInfo info(file);
    // The cheap size comparison comes first, so a missing, partial or oversized file is turned
    // down without being hashed.
    if (!info.isFile() || info.size() != release.size())
        co_return false;
    // The path is captured by value, so the background work does not depend on this coroutine's
    // variables.
    auto hashFile = [file] { return Sha256::ofFile(file); };
    try {
        const QString digest = co_await inBackground(std::move(hashFile));
        co_return digest == release.sha256();
    } catch (const FileSystemException&) {
        // A file that cannot be read counts as no match: download() then fetches it again, and
        // verifyArchive() rejects it.
        co_return false;
    }
}

void UpdateSource::deleteFile(const QString& file)
{
    // Only file-system failures are expected here; QFile reports them as false.
    if (QFileInfo::exists(file))
        (void)QFile::remove(file);
}

Task<QString> UpdateSource::download(Release release, QString folder, std::function<void(double)> progress)
{
    auto self = shared_from_this();
    const QString target = QDir(folder).filePath(release.file());
    // A complete copy from an earlier run is reused without any request; progress still reaches
    // 1.0, so the caller sees a finished download.
    if (co_await matches(release, target)) {
        if (progress)
            progress(1.0);
        co_return target;
    }

    if (!QDir().mkpath(folder))
        throw FileSystemException(folder, QStringLiteral("cannot create the folder"));
    const QString partial = target + QStringLiteral(".part");

    // The request comes before the partial file is opened, so a refused request leaves an existing
    // one untouched.
    std::unique_ptr<HttpReply> reply = co_await get(archiveAddress(release));
    QFile part(partial);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileSystemException(partial, part.errorString());

    Sha256 hash;
    qint64 received = 0;
    try {
        while (std::optional<QByteArray> chunk = co_await reply->nextChunk()) {
            received += chunk->size();
            // Checked before the write, so the partial file never grows past the promised size and
            // the reported fraction never exceeds 1.
            if (received > release.size())
                throw ReleaseRejected(QStringLiteral("the archive is larger than its manifest says"));
            hash.add(*chunk);
            if (part.write(*chunk) != chunk->size())
                throw FileSystemException(partial, part.errorString());
            if (progress)
                progress(double(received) / double(release.size()));
        }
    } catch (...) {
        // The partial file stays: the next download truncates it and the
        // controller's clean-up removes it.
        reply->abort();
        part.close();
        throw;
    }
    // Writes are buffered, so a full disk may show only here. The result is kept because a failed
    // flush must prevent the rename.
    const bool flushed = part.flush();
    part.close();
    if (!flushed)
        throw FileSystemException(partial, part.errorString());

    if (received == release.size() && hash.finish() == release.sha256()) {
        // QFile::rename does not overwrite an existing file, so an old archive that failed the
        // check above has to be removed first.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            throw FileSystemException(target, QStringLiteral("cannot replace the old archive"));
        QFile renamed(partial);
        if (!renamed.rename(target))
            throw FileSystemException(partial, renamed.errorString());
        co_return target;
    }
    // Unlike an interrupted transfer, this one ended normally with the wrong size or hash, so its
    // bytes are discarded at once.
    deleteFile(partial);
    throw ReleaseRejected(QStringLiteral("the archive does not match its manifest"));
}

Task<> UpdateSource::verifyArchive(Release release, QString file)
{
    auto self = shared_from_this();
    if (!co_await matches(release, file))
        throw ReleaseRejected(QStringLiteral("the downloaded archive changed before installation"));
}

} // namespace quillory
