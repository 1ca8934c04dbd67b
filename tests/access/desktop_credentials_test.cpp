/*
 * Checks how the device id and the access key are kept, with DesktopCredentials working through
 * SystemCredentialVault on an in-memory channel. The channel logs its calls and can be told to
 * fail or to read back something else. A start reads the device id first and the access entry
 * after it, and may then move an old key out of the server file; it ends either ready or with the
 * vault unavailable. Tests fill the channel's entries before the start, and a second
 * DesktopCredentials on the same channel plays the next start of the application.
 */
#include "access_fixture.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/data/http_client.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace quillory;
using namespace quillory::testing;

namespace {

const QString kDevice = QStringLiteral("jelvor.device.v1");
const QString kAccess = QStringLiteral("jelvor.access.v1");
// 26 small letters, 10 capitals and 7 other characters make up the 43 that a device id must have.
// Both special signs that are allowed, _ and -, are among them.
const QString kGoodId = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123_-9"); // 43

class DesktopCredentialsTest : public AccessTest {
protected:
    // Has to stay above credentials: members are initialised in the order they are declared, and
    // credentials is built from this one.
    std::shared_ptr<MemoryCredentialChannel> channel = std::make_shared<MemoryCredentialChannel>();
    DesktopCredentials credentials{std::make_shared<SystemCredentialVault>(channel)};

    void initialize() { awaitTask(credentials.initialize()); }
};

TEST_F(DesktopCredentialsTest, FirstStartMakesADeviceIdAndTheSecondOnlyReadsIt)
{
    initialize();
    ASSERT_TRUE(credentials.ready());
    EXPECT_FALSE(credentials.vaultUnavailable());
    const QString id = channel->entries.value(kDevice);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(credentials.deviceId(), id);
    // The first read finds nothing, so an id is written and then read again to see that the vault
    // really kept it. The access entry comes last.
    EXPECT_EQ(channel->calls, (QStringList{"readCredential jelvor.device.v1", "writeCredential jelvor.device.v1",
                                           "readCredential jelvor.device.v1", "readCredential jelvor.access.v1"}));
    EXPECT_FALSE(credentials.key());

    // Emptied so that the next comparison covers the second start alone, which must write nothing
    // and keep the id.
    channel->calls.clear();
    DesktopCredentials second(std::make_shared<SystemCredentialVault>(channel));
    awaitTask(second.initialize());
    EXPECT_EQ(second.deviceId(), id);
    EXPECT_EQ(channel->calls, (QStringList{"readCredential jelvor.device.v1", "readCredential jelvor.access.v1"}));
}

TEST_F(DesktopCredentialsTest, DeviceIdsAreFreshAndWellFormed)
{
    const QString a = DesktopCredentials::newDeviceId();
    const QString b = DesktopCredentials::newDeviceId();
    EXPECT_TRUE(DesktopCredentials::isDeviceId(a));
    EXPECT_NE(a, b);
}

TEST_F(DesktopCredentialsTest, MalformedStoredDeviceIdFailsTheStart)
{
    // One character short, two with a sign from ordinary base64 that the URL form does not use,
    // one character too long, and an entry without text. The last shows that an empty entry counts
    // as malformed, not as missing.
    const QString cases[] = {kGoodId.left(42), kGoodId.left(42) + QLatin1Char('+'), kGoodId.left(42) + QLatin1Char('/'),
                             kGoodId + QLatin1Char('a'), QString()};
    for (const auto& id : cases) {
        // A good access entry stands beside the bad id, so the missing key shows that a bad id
        // stops the whole start.
        channel->entries = {{kDevice, id}, {kAccess, QStringLiteral(R"({"key":"k","validated":true,"disclosure":"1"})")}};
        DesktopCredentials c(std::make_shared<SystemCredentialVault>(channel));
        awaitTask(c.initialize());
        EXPECT_FALSE(c.ready()) << id.toStdString();
        EXPECT_TRUE(c.vaultUnavailable()) << id.toStdString();
        EXPECT_FALSE(c.key());
        // A new id in place of the bad one would give this computer another identity without
        // anyone noticing.
        EXPECT_EQ(channel->entries.value(kDevice), id); // never recreated
    }
}

TEST_F(DesktopCredentialsTest, AccessEntryFlagsNeedTheirExactTypes)
{
    struct Case {
        const char* entry;
        bool ok;
        std::optional<QString> key;
        bool validated;
        bool disclosure;
    };
    // A flag of the wrong type is read as false and the start goes on: validated must be a JSON
    // true, not the text "true", and disclosure must be the text "1", not the number. A key that
    // is neither text nor null, or an entry that is not an object, fails the start. A null key
    // simply means no key and leaves validated as stored.
    const Case cases[] = {
        {R"({"key":"k1","validated":true,"disclosure":"1"})", true, QStringLiteral("k1"), true, true},
        {R"({"key":"k1","validated":"true","disclosure":"1"})", true, QStringLiteral("k1"), false, true},
        {R"({"key":"k1","validated":true,"disclosure":1})", true, QStringLiteral("k1"), true, false},
        {R"({"key":"k1","validated":false,"disclosure":null})", true, QStringLiteral("k1"), false, false},
        {R"({"key":null,"validated":true})", true, std::nullopt, true, false},
        {R"({})", true, std::nullopt, false, false},
        {R"({"key":5,"validated":true})", false, std::nullopt, false, false},
        {R"(["k1"])", false, std::nullopt, false, false},
        {R"(not json)", false, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        channel->entries = {{kDevice, kGoodId}, {kAccess, QString::fromUtf8(c.entry)}};
        DesktopCredentials creds(std::make_shared<SystemCredentialVault>(channel));
        awaitTask(creds.initialize());
        EXPECT_EQ(creds.ready(), c.ok) << c.entry;
        EXPECT_EQ(creds.vaultUnavailable(), !c.ok) << c.entry;
        EXPECT_EQ(creds.key(), c.key) << c.entry;
        EXPECT_EQ(creds.validated(), c.validated) << c.entry;
        EXPECT_EQ(creds.disclosure(), c.disclosure) << c.entry;
        // The device id is read before the access entry, so it is there even in the rows where the
        // entry fails the start.
        EXPECT_EQ(creds.deviceId(), kGoodId) << c.entry;
    }
}

TEST_F(DesktopCredentialsTest, VaultFailuresThroughTheChannelMeanVaultUnavailable)
{
    struct Case {
        const char* name;
        bool failReads;
        bool failWrites;
        // Here the write itself succeeds, and only reading the new id back shows that something is
        // wrong.
        bool corruptDeviceReads;
        bool noChannel;
    };
    const Case cases[] = {
        {"reads fail", true, false, false, false},
        {"writes fail", false, true, false, false},
        {"written id reads back otherwise", false, false, true, false},
        {"no channel", false, false, false, true},
    };
    for (const auto& c : cases) {
        auto ch = std::make_shared<MemoryCredentialChannel>();
        ch->failReads = c.failReads;
        ch->failWrites = c.failWrites;
        if (c.corruptDeviceReads)
            ch->corruptReadsOf = kDevice;
        DesktopCredentials creds(c.noChannel ? std::make_shared<SystemCredentialVault>()
                                             : std::make_shared<SystemCredentialVault>(ch));
        QSignalSpy changed(&creds, &DesktopCredentials::changed);
        awaitTask(creds.initialize());
        EXPECT_FALSE(creds.ready()) << c.name;
        EXPECT_TRUE(creds.vaultUnavailable()) << c.name;
        EXPECT_FALSE(creds.key()) << c.name;
        EXPECT_FALSE(creds.validated()) << c.name;
        // A failed start also notifies, and just once, so listeners learn that the vault is
        // unavailable.
        EXPECT_EQ(changed.count(), 1) << c.name;
    }
}

TEST_F(DesktopCredentialsTest, RetryAfterAVaultFailureStartsClean)
{
    channel->failReads = true;
    initialize();
    ASSERT_TRUE(credentials.vaultUnavailable());
    channel->failReads = false;
    // The same object starts again; the failure noted by the first try must not outlive a start
    // that works.
    initialize();
    EXPECT_TRUE(credentials.ready());
    EXPECT_FALSE(credentials.vaultUnavailable());
}

TEST_F(DesktopCredentialsTest, SaveWritesTheEntryThenTakesTheValues)
{
    initialize();
    QSignalSpy changed(&credentials, &DesktopCredentials::changed);
    // The quotes in the key have to be escaped in the stored JSON and come back unescaped from
    // key().
    awaitTask(credentials.save(QStringLiteral("key \"one\""), false, true));
    EXPECT_EQ(channel->entries.value(kAccess), QStringLiteral(R"({"key":"key \"one\"","validated":false,"disclosure":"1"})"));
    EXPECT_EQ(credentials.key(), QStringLiteral("key \"one\""));
    EXPECT_FALSE(credentials.validated());
    EXPECT_TRUE(credentials.disclosure());
    EXPECT_EQ(changed.count(), 1);

    awaitTask(credentials.save(QStringLiteral("two"), true, false));
    // A disclosure that was not given is stored as null, not as false.
    EXPECT_EQ(channel->entries.value(kAccess), QStringLiteral(R"({"key":"two","validated":true,"disclosure":null})"));
}

TEST_F(DesktopCredentialsTest, FailedSaveRaisesAndChangesNothing)
{
    initialize();
    // Saved before the spy is created, so that its count covers only the two saves that fail.
    awaitTask(credentials.save(QStringLiteral("old"), true, true));
    QSignalSpy changed(&credentials, &DesktopCredentials::changed);

    channel->corruptReadsOf = kAccess;
    try {
        // All three values differ from the stored ones, so taking over even one of them before the
        // save has succeeded would show below.
        awaitTask(credentials.save(QStringLiteral("new"), false, false));
        ADD_FAILURE() << "the save did not fail";
    } catch (const CredentialFormatError& e) {
        EXPECT_STREQ(e.what(), "credential write verification");
    }
    // Cleared so that the second save can fail only in the write. The first one fails after it,
    // when the value read back differs, and that is a different exception.
    channel->corruptReadsOf.clear();
    channel->failWrites = true;
    EXPECT_THROW(awaitTask(credentials.save(QStringLiteral("new"), false, false)), CredentialChannelError);

    EXPECT_EQ(credentials.key(), QStringLiteral("old"));
    EXPECT_TRUE(credentials.validated());
    EXPECT_TRUE(credentials.disclosure());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(DesktopCredentialsTest, ChannelRefusesAValueOverItsSize)
{
    initialize();
    try {
        // The channel turns down a value of this length with the code "invalid", and the key in
        // memory stays unset because values are taken over only after a successful write.
        awaitTask(credentials.save(QString(2600, QLatin1Char('k')), true, true));
        ADD_FAILURE();
    } catch (const CredentialChannelError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("invalid"));
    }
    EXPECT_FALSE(credentials.key());
}

TEST_F(DesktopCredentialsTest, OldKeyInTheServerFileMovesIntoTheVault)
{
    struct Case {
        const char* name;
        QByteArray file;
        std::optional<QString> keyBefore;
        QByteArray fileAfter; // empty: untouched
        std::optional<QString> keyAfter;
    };
    // A text token that is not empty leaves the file in both of the first two rows, but it becomes
    // the key only if none is stored yet: "kept" wins over "old-key". An empty, null or numeric
    // token is no key, and the file stays as it was, byte for byte.
    const Case cases[] = {
        {"token, no key", R"({"url":"https://x.example","token":"old-key"})", std::nullopt, R"({"url":"https://x.example"})",
         QStringLiteral("old-key")},
        {"token, key stored", R"({"token":"old-key","url":"https://x.example","n":1})", QStringLiteral("kept"),
         R"({"url":"https://x.example","n":1})", QStringLiteral("kept")},
        {"no token", R"({"url":"https://x.example"})", std::nullopt, "", std::nullopt},
        {"empty token", R"({"url":"u","token":""})", std::nullopt, "", std::nullopt},
        {"token not text", R"({"url":"u","token":12})", std::nullopt, "", std::nullopt},
        {"token null", R"({"token":null})", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        writeServerFile(c.file);
        channel->entries = {{kDevice, kGoodId}};
        if (c.keyBefore)
            channel->entries.insert(kAccess, QStringLiteral(R"({"key":"%1","validated":true,"disclosure":"1"})").arg(*c.keyBefore));
        DesktopCredentials creds(std::make_shared<SystemCredentialVault>(channel));
        awaitTask(creds.initialize());
        EXPECT_TRUE(creds.ready()) << c.name;
        EXPECT_EQ(creds.key(), c.keyAfter) << c.name;
        EXPECT_EQ(readServerFile(), c.fileAfter.isEmpty() ? c.file : c.fileAfter) << c.name;
        // Whichever way the row went, no temporary file may stay behind next to the server file.
        EXPECT_FALSE(QFile::exists(serverFilePath() + QStringLiteral(".tmp"))) << c.name;
        if (!c.keyBefore && c.keyAfter) {
            // A moved key starts as not validated and without disclosure, since the server file
            // carries neither.
            EXPECT_EQ(channel->entries.value(kAccess), QStringLiteral(R"({"key":"old-key","validated":false,"disclosure":null})"));
            EXPECT_FALSE(creds.validated());
            EXPECT_FALSE(creds.disclosure());
        }
    }
}

TEST_F(DesktopCredentialsTest, DamagedServerFileIsNotAVaultFailure)
{
    // The first text breaks off inside the token, the second is an array. Neither yields an old
    // key, so the start goes on without one and leaves the file alone.
    for (const QByteArray& content : {QByteArray("{\"token\": \"abc"), QByteArray("[\"token\"]")}) {
        writeServerFile(content);
        channel->entries = {{kDevice, kGoodId}};
        DesktopCredentials creds(std::make_shared<SystemCredentialVault>(channel));
        awaitTask(creds.initialize());
        EXPECT_TRUE(creds.ready()) << content.constData();
        EXPECT_FALSE(creds.vaultUnavailable()) << content.constData();
        EXPECT_EQ(readServerFile(), content);
    }
}

TEST_F(DesktopCredentialsTest, FailedMoveOfTheOldKeyIsAVaultFailure)
{
    writeServerFile(R"({"token":"old-key"})");
    channel->entries = {{kDevice, kGoodId}};
    // Shows the order of the move: the key must be in the vault before it leaves the file. The
    // other way round, this failed write would destroy its only copy.
    channel->failWrites = true;
    initialize();
    EXPECT_TRUE(credentials.vaultUnavailable());
    EXPECT_FALSE(credentials.key());
    EXPECT_EQ(readServerFile(), QByteArray(R"({"token":"old-key"})")); // the key is not lost
}

TEST_F(DesktopCredentialsTest, AuthorizeSetsTheIdentifyingHeaders)
{
    // Before the start there is no device id and no disclosure, so those headers are left out; the
    // area is "chat" until it is set.
    HttpRequest bare;
    credentials.authorize(bare);
    EXPECT_EQ(bare.headers, (QList<std::pair<QByteArray, QByteArray>>{{"X-Jelvor-Area", "chat"}}));

    channel->entries = {{kDevice, kGoodId}, {kAccess, QStringLiteral(R"({"key":"k","validated":true,"disclosure":"1"})")}};
    initialize();
    credentials.setArea(QStringLiteral("document"));
    HttpRequest full;
    credentials.authorize(full);
    // The lists are compared element by element, so the order of the headers counts too.
    EXPECT_EQ(full.headers, (QList<std::pair<QByteArray, QByteArray>>{
                                {"X-Jelvor-Device", kGoodId.toUtf8()}, {"X-Jelvor-Disclosure", "1"}, {"X-Jelvor-Area", "document"}}));
    EXPECT_FALSE(full.hasHeader("authorization")); // the key is the caller's to add
}

TEST_F(DesktopCredentialsTest, AreaChangesNotifyNobody)
{
    QSignalSpy changed(&credentials, &DesktopCredentials::changed);
    credentials.setArea(QStringLiteral("review"));
    EXPECT_EQ(credentials.area(), QStringLiteral("review"));
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
