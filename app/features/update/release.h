#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace quillory {

// A release of the program that the feed offers, read from a signed manifest.
// Made by verify() only after every check passed (tests and previews may
// build one directly).
class Release {
public:
    Release(QString platform, QString version, std::int64_t build, QString file, std::int64_t size, QString sha256,
            QString notes);

    const QString& platform() const { return platform_; }
    // The version shown to the user.
    const QString& version() const { return version_; }
    // Compared with the running build; above 0.
    std::int64_t build() const { return build_; }
    // The archive's file name on the feed and in the updates folder.
    const QString& file() const { return file_; }
    // The archive's length in bytes; above 0.
    std::int64_t size() const { return size_; }
    // 64 lower-case hexadecimal digits.
    const QString& sha256() const { return sha256_; }
    // Release notes; empty when the manifest has none.
    const QString& notes() const { return notes_; }

    // Reads and checks a manifest envelope ({"payload": "<record as JSON
    // text>", "signature": "<Base64 of an Ed25519 signature>"}): the
    // signature must verify with `publicKey` (32 bytes as 44 characters of
    // Base64) over the UTF-8 bytes of the decoded payload string, then the
    // record must be a release for Windows with a usable archive name, hash,
    // size and build. Throws ReleaseRejected.
    static Release verify(const QByteArray& manifest, const QString& publicKey);

private:
    QString platform_;
    QString version_;
    std::int64_t build_;
    QString file_;
    std::int64_t size_;
    QString sha256_;
    QString notes_;
};

} // namespace quillory
