/*
 * Turns the bytes of a manifest into a Release or throws ReleaseRejected. Release::verify() works
 * in two passes: it opens the envelope and checks the signature over the payload text, and only
 * then parses that text as the release record and checks its fields. The JSON helpers throw
 * exceptions that name the offending key, and verify() rewraps them with a prefix that tells which
 * pass failed. The order matters: nothing inside the payload is interpreted before its signature
 * has verified.
 */
#include "features/update/release.h"

#include "core/json/json.h"
#include "features/update/release_rejected.h"

#include <QRegularExpression>

#include <sodium.h>

#include <limits>
#include <optional>

namespace quillory {

namespace {

const QString windows = QStringLiteral("windows");

// RFC 4648 Base64 as written, nothing else: the standard alphabet, padding to
// a multiple of four, and no stray bits in the last character (the text must
// be exactly what encoding the bytes gives back).
std::optional<QByteArray> strictBase64(const QByteArray& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                              c == '/';
        // "=" counts only in the last two places, and in the last but one only when another
        // follows: "QQ==" passes, "QQ=Q" and "Q=Q=" do not.
        const bool padding = c == '=' && i >= text.size() - 2 && (i == text.size() - 1 || text[i + 1] == '=');
        if (!alphabet && !padding)
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding again catches stray bits: "QR==" decodes to the same byte as "QQ==" but encodes
    // back as "QQ==", so it is refused.
    if (!decoded || decoded.decoded.toBase64() != text)
        return std::nullopt;
    return decoded.decoded;
}

bool signatureVerifies(const std::string& payload, const QByteArray& signature, const QString& publicKey)
{
    // toLatin1() replaces characters outside Latin-1 with "?", which strictBase64() refuses, so
    // they cannot pass as something else.
    const std::optional<QByteArray> key = strictBase64(publicKey.toLatin1());
    // Anything but a 64-byte signature and a 32-byte key cannot verify.
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    // A result of 1 means the library was already initialised, so only a negative one is a
    // failure.
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                                       reinterpret_cast<const unsigned char*>(key->constData())) == 0;
}

// Being [[noreturn]], it lets callers read the value straight after their type check without an
// else branch.
[[noreturn]] void wrongType(const char* key, const char* expected, const Json& value)
{
    throw JsonTypeError(std::string("\"") + key + "\" must be " + expected + ", not " + json::typeName(value));
}

// A null value counts as missing. The result points into `record`, which must outlive it.
const Json& required(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        throw JsonTypeError(std::string("\"") + key + "\" is missing");
    return *it;
}

QString requiredString(const Json& record, const char* key)
{
    const Json& value = required(record, key);
    if (!value.is_string())
        wrongType(key, "a string", value);
    return json::toQString(value.get<std::string>());
}

// A JSON integer only: 15.0 is a real and does not count.
std::int64_t requiredInteger(const Json& record, const char* key)
{
    const Json& value = required(record, key);
    // The parser keeps non-negative integers as unsigned, so they need a range check before the
    // cast: 9223372036854775808 would turn negative and is refused instead.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw JsonTypeError(std::string("\"") + key + "\" is out of range");
        return std::int64_t(n);
    }
    if (!value.is_number_integer())
        wrongType(key, "an integer", value);
    // Only negative integers get this far; verify() refuses them later through its "<= 0" checks.
    return value.get<std::int64_t>();
}

// A string, or null or absent (none).
std::optional<QString> optionalString(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        wrongType(key, "a string", *it);
    return json::toQString(it->get<std::string>());
}

} // namespace

// Stores the values unchecked; the ranges the getters promise hold only for what verify() returns.
Release::Release(QString platform, QString version, std::int64_t build, QString file, std::int64_t size, QString sha256,
                 QString notes)
    : platform_(std::move(platform)), version_(std::move(version)), build_(build), file_(std::move(file)), size_(size),
      sha256_(std::move(sha256)), notes_(std::move(notes))
{
}

Release Release::verify(const QByteArray& manifest, const QString& publicKey)
{
    std::string payload;
    QByteArray signature;
    // Any failure up to the decoded signature, from broken JSON to a missing key, leaves this
    // block as a ReleaseRejected.
    try {
        const Json envelope = json::parse(manifest);
        if (!envelope.is_object())
            throw JsonError("the manifest is not a JSON object");
        payload = json::toStd(requiredString(envelope, "payload"));
        const QString encoded = requiredString(envelope, "signature");
        const std::optional<QByteArray> decoded = strictBase64(encoded.toLatin1());
        if (!decoded)
            throw JsonError("the signature is not Base64");
        signature = *decoded;
    } catch (const std::exception& e) {
        throw ReleaseRejected(QStringLiteral("unreadable manifest: ") + QString::fromUtf8(e.what()));
    }

    // The signed bytes are the payload string as decoded from the envelope,
    // so escapes in the envelope (\u00e0) do not change what is verified.
    if (!signatureVerifies(payload, signature, publicKey))
        throw ReleaseRejected(QStringLiteral("the signature does not verify with the release key"));

    // Declared outside the try block so that the checks below can run after it. A ReleaseRejected
    // thrown inside would itself be caught as a std::exception and wrapped a second time.
    QString platform, version, file, sha256, notes;
    std::int64_t build = 0, size = 0;
    try {
        const Json record = json::parse(std::string_view(payload));
        if (!record.is_object())
            throw JsonError("the release is not a JSON object");
        platform = requiredString(record, "platform");
        version = requiredString(record, "version");
        build = requiredInteger(record, "build");
        file = requiredString(record, "file");
        size = requiredInteger(record, "size");
        sha256 = requiredString(record, "sha256");
        // Absent or null notes become an empty string. "published" is read only for its type: a
        // number there rejects the release, a string is dropped.
        notes = optionalString(record, "notes").value_or(QString());
        (void)optionalString(record, "published");
    } catch (const std::exception& e) {
        throw ReleaseRejected(QStringLiteral("unreadable release: ") + QString::fromUtf8(e.what()));
    }

    if (platform != windows)
        throw ReleaseRejected(QStringLiteral("a release for ") + platform + QStringLiteral(", not ") + windows);

    // Anchored as a whole (a "$" would let a final line break through), and
    // [0-9] rather than \d, which would take the digits of other scripts too.
    static const QRegularExpression archiveName(QRegularExpression::anchoredPattern(
        QStringLiteral("jelvor-(windows|macos)-[0-9A-Za-z.-]+-b[0-9]+\\.zip")));
    // The pattern also admits macOS names, so the prefix test narrows it to Windows:
    // "jelvor-windows-1.4.0-b57.zip" passes. The name becomes part of a path in the updates
    // folder, and the pattern leaves no room for a slash or backslash.
    if (!archiveName.match(file).hasMatch() || !file.startsWith(QStringLiteral("jelvor-windows-")))
        throw ReleaseRejected(QStringLiteral("unexpected archive name ") + file);

    static const QRegularExpression hexDigest(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    // Upper-case digits fail here, which keeps the digest in the same form that Sha256::hex()
    // produces.
    if (!hexDigest.match(sha256).hasMatch() || size <= 0 || build <= 0)
        throw ReleaseRejected(QStringLiteral("a release without a usable size, hash or build"));

    return Release(platform, version, build, file, size, sha256, notes);
}

} // namespace quillory
