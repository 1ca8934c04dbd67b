/*
 * Exercises Release::verify(), which takes manifest bytes and a public key and either returns the
 * release or throws ReleaseRejected. Signed supplies good input: a fresh key, an archive and a
 * record that manifest() serialises, signs and wraps. Accepting tests read the fields back;
 * refusing ones send a damaged manifest or key through rejection() and compare the message, which
 * shows whether the signature, the envelope, the record or its values caused the refusal.
 */
#include "qt_print.h"
#include "release_feed.h"

#include "features/update/release.h"
#include "features/update/release_rejected.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillory {
namespace {

using testing::archiveBytes;
using testing::envelope;
using testing::ReleaseKey;
using testing::releaseRecord;

// Good input for one case, open to changes so that a case can damage one part and keep the rest
// valid. record is built from archive, so archive has to be declared, and thus initialised, first.
struct Signed {
    ReleaseKey key;
    QByteArray archive = archiveBytes(1000);
    Json record = releaseRecord(15, QStringLiteral("2.0.0"), archive);

    // The bytes signed are the bytes wrapped, so even a payload that is no release gets past the
    // signature and is judged by its content.
    QByteArray manifest(const QByteArray& payload) const { return envelope(payload, key.sign(payload)); }
    QByteArray manifest() const { return manifest(json::dumpBytes(record)); }
};

// Turns the outcome into text to compare. Only ReleaseRejected is caught: another exception leaves
// the function and fails the test instead of passing for a refusal. "(accepted)" matches none of
// the expected messages.
QString rejection(const QByteArray& manifest, const QString& key)
{
    try {
        (void)Release::verify(manifest, key);
    } catch (const ReleaseRejected& e) {
        return e.message();
    }
    return QStringLiteral("(accepted)");
}

TEST(ReleaseManifest, AcceptsASignedWindowsReleaseAndReadsEveryField)
{
    Signed s;
    const Release release = Release::verify(s.manifest(), s.key.publicKey());
    EXPECT_EQ(release.platform(), QStringLiteral("windows"));
    EXPECT_EQ(release.version(), QStringLiteral("2.0.0"));
    EXPECT_EQ(release.build(), 15);
    EXPECT_EQ(release.file(), QStringLiteral("jelvor-windows-2.0.0-b15.zip"));
    EXPECT_EQ(release.size(), 1000);
    EXPECT_EQ(release.sha256(), testing::sha256Hex(s.archive));
    EXPECT_EQ(release.notes(), QStringLiteral("Correzioni e miglioramenti."));
}

// The signature is made over the raw UTF-8 payload while the envelope is pure ASCII, so
// verification succeeds only if the JSON string is decoded first and the signature is checked on
// the result.
TEST(ReleaseManifest, VerifiesThePayloadAsDecodedNotAsEscapedInTheEnvelope)
{
    Signed s;
    // The literal is split after \x9c because a hex escape swallows every hex digit that follows,
    // and the c of "citazioni" is one.
    s.record["notes"] = "Novit\xc3\xa0: perch\xc3\xa9 \xe2\x80\x9c" "citazioni\xe2\x80\x9d";
    const QByteArray payload = json::dumpBytes(s.record);
    const QByteArray signature = s.key.sign(payload);
    // The envelope spells every non-ASCII character of the payload as \uXXXX.
    Json body = Json::object();
    body["payload"] = payload.toStdString();
    body["signature"] = signature.toBase64().toStdString();
    const std::string escaped = body.dump(-1, ' ', true);
    ASSERT_NE(escaped.find("\\u00e0"), std::string::npos);
    const Release release = Release::verify(QByteArray::fromStdString(escaped), s.key.publicKey());
    EXPECT_EQ(release.notes(), QStringLiteral("Novità: perché “citazioni”"));
}

TEST(ReleaseManifest, MissingNullOrEmptyNotesReadAsEmpty)
{
    for (const char* form : {"absent", "null", "empty"}) {
        SCOPED_TRACE(form);
        Signed s;
        if (std::string(form) == "absent")
            s.record.erase("notes");
        else if (std::string(form) == "null")
            s.record["notes"] = nullptr;
        else
            s.record["notes"] = "";
        s.record["published"] = nullptr;
        // QString() compares equal to an empty string, so this asks for empty notes, not for a
        // null QString.
        EXPECT_EQ(Release::verify(s.manifest(), s.key.publicKey()).notes(), QString());
    }
}

struct Case {
    // Receives the Signed whose public key the loop verifies with, so a case can sign with that
    // key, with another or not at all.
    const char* name;
    std::function<QByteArray(Signed&)> manifest;
    QString expected; // the rejection's message, or its start when it ends in "…"
};

TEST(ReleaseManifest, RejectsEveryManifestThatIsNotASignedUsableWindowsRelease)
{
    const QString unsigned_ = QStringLiteral("the signature does not verify with the release key");
    const QString unusable = QStringLiteral("a release without a usable size, hash or build");
    // Changes the record before it is signed, so the signature holds and the refusal has to come
    // from the check of the changed field.
    const auto withRecord = [](std::function<void(Json&)> change) {
        return [change](Signed& s) {
            change(s.record);
            return s.manifest();
        };
    };
    const QList<Case> cases = {
        {"a forged signature",
         [](Signed& s) { return envelope(json::dumpBytes(s.record), archiveBytes(64, 7)); }, unsigned_},
        {"one byte of the payload changed after signing",
         [](Signed& s) {
             QByteArray payload = json::dumpBytes(s.record);
             const QByteArray signature = s.key.sign(payload);
             // replace() changes each 2.0.0 it finds, in the version as in the file name, so the
             // two still agree and only the outdated signature can cause the refusal.
             payload.replace("2.0.0", "2.0.1");
             return envelope(payload, signature);
         },
         unsigned_},
        {"signed with another key",
         [](Signed& s) {
             ReleaseKey other;
             const QByteArray payload = json::dumpBytes(s.record);
             return envelope(payload, other.sign(payload));
         },
         unsigned_},
        {"a signature of 63 bytes",
         [](Signed& s) {
             const QByteArray payload = json::dumpBytes(s.record);
             return envelope(payload, s.key.sign(payload).left(63));
         },
         unsigned_},
        {"a signature of 65 bytes",
         [](Signed& s) {
             // An Ed25519 signature has 64 bytes and the first 64 here are the right ones: only a
             // check of the exact length refuses this.
             const QByteArray payload = json::dumpBytes(s.record);
             return envelope(payload, s.key.sign(payload) + QByteArray(1, '\0'));
         },
         unsigned_},
        {"not JSON", [](Signed&) { return QByteArray("{payload"); }, QStringLiteral("unreadable manifest: …")},
        {"not an object", [](Signed&) { return QByteArray("[1,2]"); }, QStringLiteral("unreadable manifest: …")},
        {"payload missing", [](Signed&) { return QByteArray(R"({"signature": "AAAA"})"); },
         QStringLiteral("unreadable manifest: \"payload\" is missing")},
        {"payload not a string", [](Signed&) { return QByteArray(R"({"payload": {}, "signature": "AAAA"})"); },
         QStringLiteral("unreadable manifest: \"payload\" must be a string, not an object")},
        {"signature not Base64",
         [](Signed& s) {
             Json body{{"payload", json::dump(s.record)}, {"signature", "not base64!"}};
             return json::dumpBytes(body);
         },
         QStringLiteral("unreadable manifest: the signature is not Base64")},
        {"signature without its padding",
         [](Signed& s) {
             const QByteArray payload = json::dumpBytes(s.record);
             // 64 bytes take 88 Base64 characters, the last two being "==". The 86 left still
             // spell the whole signature, yet the manifest is refused: the padding is required.
             Json body{{"payload", payload.toStdString()},
                       {"signature", s.key.sign(payload).toBase64(QByteArray::OmitTrailingEquals).toStdString()}};
             return json::dumpBytes(body);
         },
         QStringLiteral("unreadable manifest: the signature is not Base64")},
        {"a lone surrogate escape in the envelope",
         [](Signed&) { return QByteArray(R"({"payload": "\ud800", "signature": "AAAA"})"); },
         QStringLiteral("unreadable manifest: …")},
        {"a lone surrogate escape in the release record",
         [](Signed& s) {
             std::string payload = json::dump(s.record);
             payload.replace(payload.find("Correzioni"), 10, "\\udc00rrezioni");
             return s.manifest(QByteArray::fromStdString(payload));
         },
         QStringLiteral("unreadable release: …")},
        {"payload not an object", [](Signed& s) { return s.manifest("\"windows\""); },
         QStringLiteral("unreadable release: the release is not a JSON object")},
        {"build 15.0", withRecord([](Json& r) { r["build"] = 15.0; }),
         QStringLiteral("unreadable release: \"build\" must be an integer, not a number")},
        {"build as text", withRecord([](Json& r) { r["build"] = "15"; }),
         QStringLiteral("unreadable release: \"build\" must be an integer, not a string")},
        {"size missing", withRecord([](Json& r) { r.erase("size"); }),
         QStringLiteral("unreadable release: \"size\" is missing")},
        {"a numeric publication time", withRecord([](Json& r) { r["published"] = 20250301; }),
         QStringLiteral("unreadable release: \"published\" must be a string, not a number")},
        {"notes not a string", withRecord([](Json& r) { r["notes"] = Json::array(); }),
         QStringLiteral("unreadable release: \"notes\" must be a string, not an array")},
        {"a release for macOS", withRecord([](Json& r) { r["platform"] = "macos"; }),
         QStringLiteral("a release for macos, not windows")},
        {"a macOS archive in a Windows release", withRecord([](Json& r) { r["file"] = "jelvor-macos-2.0-b3.zip"; }),
         QStringLiteral("unexpected archive name jelvor-macos-2.0-b3.zip")},
        {"a file name with a folder part",
         withRecord([](Json& r) { r["file"] = "../jelvor-windows-2.0.0-b15.zip"; }),
         QStringLiteral("unexpected archive name ../jelvor-windows-2.0.0-b15.zip")},
        {"a file name with a folder inside",
         withRecord([](Json& r) { r["file"] = "jelvor-windows-2.0/x-b15.zip"; }),
         QStringLiteral("unexpected archive name jelvor-windows-2.0/x-b15.zip")},
        {"a file name without the build", withRecord([](Json& r) { r["file"] = "jelvor-windows-2.0.0.zip"; }),
         QStringLiteral("unexpected archive name jelvor-windows-2.0.0.zip")},
        {"a file name ending in a line break",
         withRecord([](Json& r) { r["file"] = "jelvor-windows-2.0.0-b15.zip\n"; }),
         QStringLiteral("unexpected archive name jelvor-windows-2.0.0-b15.zip\n")},
        {"an upper-case hash",
         withRecord([](Json& r) { r["sha256"] = json::toStd(json::toQString(r["sha256"].get<std::string>()).toUpper()); }),
         unusable},
        {"a short hash", withRecord([](Json& r) { r["sha256"] = "abc"; }), unusable},
        {"size 0", withRecord([](Json& r) { r["size"] = 0; }), unusable},
        {"build 0", withRecord([](Json& r) { r["build"] = 0; }), unusable},
        {"a negative build", withRecord([](Json& r) { r["build"] = -3; }), unusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, because the cases made by withRecord change the record in place.
        Signed s;
        const QString got = rejection(c.manifest(s), s.key.publicKey());
        // The "…" is a single QChar, so chopped(1) leaves just the fixed start of the message to
        // compare.
        if (c.expected.endsWith(QStringLiteral("…")))
            EXPECT_TRUE(got.startsWith(c.expected.chopped(1))) << got.toStdString();
        else
            EXPECT_EQ(got, c.expected);
    }
}

TEST(ReleaseManifest, ABuildWithoutAUsableKeyVerifiesNothing)
{
    Signed s;
    // The manifest is good each time and only the key is wrong: none, one of 8 characters instead
    // of 44, and one whose closing "=" became an A, so that it spells 33 bytes instead of 32. Each
    // ends in the ordinary signature refusal, not in an error of its own.
    for (const QString& key : {QString(), QStringLiteral("c2hvcnQ="), s.key.publicKey().chopped(1) + QLatin1Char('A')}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(rejection(s.manifest(), key), QStringLiteral("the signature does not verify with the release key"));
    }
}

TEST(ReleaseManifest, TheRejectionReadsWithItsTypeInTheLog)
{
    const ReleaseRejected rejected(QStringLiteral("the manifest is too large"));
    EXPECT_STREQ(rejected.what(), "ReleaseRejected: the manifest is too large");
}

} // namespace
} // namespace quillory
