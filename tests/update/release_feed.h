#pragma once

// The update feed of the hosted service, played on the loopback service
// double: a manifest signed with a key pair made for the test run (no
// private key lives in the repository) and the archive it names.

#include "support/service_double.h"

#include "core/json/json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillory::testing {

// An Ed25519 key pair made when the test runs.
class ReleaseKey {
public:
    ReleaseKey();
    // The public half, 44 characters of Base64.
    QString publicKey() const;
    // The detached signature of the bytes.
    QByteArray sign(const QByteArray& message) const;

private:
    QByteArray publicKey_;
    QByteArray secretKey_;
};

// Bytes that look like an archive: deterministic, not compressible, `size` long.
QByteArray archiveBytes(qsizetype size, quint32 seed = 1);
QString sha256Hex(const QByteArray& bytes);

// "jelvor-windows-<version>-b<build>.zip"
QString archiveName(const QString& version, qint64 build);

// A release record as the service publishes it.
Json releaseRecord(qint64 build, const QString& version, const QByteArray& archive,
                   const QString& notes = QStringLiteral("Correzioni e miglioramenti."));

// {"payload": <payload>, "signature": <Base64 of signature>} as bytes.
QByteArray envelope(const QByteArray& payload, const QByteArray& signature);

class ReleaseFeed {
public:
    ReleaseFeed();

    ReleaseKey key;
    ServiceDouble service;

    // "<double>/updates"
    QUrl feedAddress() const;

    // Publishes the record signed with the feed's key and serves the archive
    // under the record's file name.
    void publish(const Json& record, const QByteArray& archive);
    // A release of that build with a fresh archive of `size` bytes; returns the archive.
    QByteArray publish(qint64 build, const QString& version = QStringLiteral("2.0.0"), qsizetype size = 200000);

    // The payload text signed by the feed's key, as a manifest.
    QByteArray signedManifest(const QByteArray& payload) const;

    // Replaces what the manifest address or the archive address answers.
    void manifestAnswers(const ScriptedReply& reply);
    void archiveAnswers(const ScriptedReply& reply);

    // Requests that reached the feed (manifest and archives).
    qsizetype manifestRequests() const;
    qsizetype archiveRequests() const;

private:
    ScriptedReply manifestReply_;
    ScriptedReply archiveReply_;
    QString archiveFile_;
};

} // namespace quillory::testing
