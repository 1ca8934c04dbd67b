#pragma once

#include "core/async/async.h"
#include "features/update/release.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace quillory {

class HttpClient;
class HttpReply;

// Where the feed is, which key signs it and how long to wait; tests point it
// at a loopback feed with a key pair of their own and shorter limits.
struct UpdateSourceOptions {
    // The feed: the service's default base address and "/updates".
    QUrl feedAddress;
    // The release-signing key, 44 characters of Base64.
    QString publicKey;
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds head{15000};
    std::chrono::milliseconds silence{60000};
    // How long the body of a refused request is read before giving up on it.
    std::chrono::milliseconds discard{60000};
    qint64 maxManifestBytes = 65536;

    // The built-in feed and key.
    static UpdateSourceOptions forThisComputer();
};

// The feed client: fetches and verifies the manifest of the latest Windows
// release, downloads its archive into a folder (streamed to disk and hashed
// on the way) and checks a downloaded archive again before installation. It
// decides nothing and logs nothing: every failure is an exception for the
// controller. One request at a time; always held by a shared pointer.
class UpdateSource : public std::enable_shared_from_this<UpdateSource> {
public:
    static inline const QString platform = QStringLiteral("windows");

    explicit UpdateSource(UpdateSourceOptions options);
    ~UpdateSource();
    UpdateSource(const UpdateSource&) = delete;
    UpdateSource& operator=(const UpdateSource&) = delete;

    const QUrl& feedAddress() const { return options_.feedAddress; }
    // feedAddress "/" platform ".json"
    QUrl manifestAddress() const;
    // feedAddress "/" the release's file
    QUrl archiveAddress(const Release& release) const;

    // The verified release of the manifest. Throws ReleaseRejected, HttpError
    // (a status other than 200, a time limit, no connection) or AppException
    // (bytes that are not UTF-8).
    Task<Release> latest();

    // The archive as the file named `file` in the folder, downloaded through
    // "<file>.part" unless a complete copy is already there. progress gets
    // the fraction received, 0 to 1. Throws ReleaseRejected, HttpError or
    // FileSystemException.
    Task<QString> download(Release release, QString folder, std::function<void(double)> progress);

    // Succeeds when the file still has the release's size and hash; throws
    // ReleaseRejected otherwise.
    Task<> verifyArchive(Release release, QString file);

    // Ends any open connection at once; later requests fail.
    void close();

private:
    // A GET of the address whose head came with status 200. Throws HttpError.
    Task<std::unique_ptr<HttpReply>> get(QUrl address);
    // Whether the file exists with the release's size and hash.
    static Task<bool> matches(Release release, QString file);
    // Deletes the file when it exists, ignoring file-system errors.
    static void deleteFile(const QString& file);

    UpdateSourceOptions options_;
    std::unique_ptr<HttpClient> client_;
};

} // namespace quillory
