/*
 * Checks how the agent server's address and access key are found, saved, reset and tried out,
 * through the static functions of AgentServerConfig. The first fixture turns an address lookup
 * into one string, so that addresses and error texts can be compared in the same table. The second
 * sends real requests to a scripted service and compares the outcome and the text shown to the
 * user. The tests work through shared state, namely the server file, the environment variables and
 * an in-memory credential channel, and set it up before each call, because the lookup reads it
 * afresh every time.
 */
#include "access_fixture.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/data/agent_server_config.h"

#include <QTcpServer>

using namespace quillory;
using namespace quillory::testing;
using namespace std::chrono_literals;

namespace {

// Some expected texts are written out in full and pin the wording; those taken from these two sets
// only check which message was chosen.
const AccessTexts& it = AccessTexts::it();
const AccessTexts& en = AccessTexts::en();

class AgentServerConfigTest : public AccessTest {
protected:
    // The outcome of server(): the address, or the exception's text.
    QString serverOutcome(const AccessTexts& texts = AccessTexts::it())
    {
        // The prefix keeps the two kinds of outcome apart, so an error text can never pass for an
        // address. Only AgentConfigException is turned into text; another exception would leave
        // the helper and fail the test.
        try {
            return AgentServerConfig::server(texts).toString();
        } catch (const AgentConfigException& e) {
            return QStringLiteral("error: ") + e.message();
        }
    }
};

TEST_F(AgentServerConfigTest, AddressComesFromTheServerFileOrTheDefault)
{
    const QString path = serverFilePath();
    // The message quotes the file's path, which the fixture decides, so the expected text has to
    // be put together here.
    const QString unreadable = QStringLiteral("error: La configurazione ") + path + QStringLiteral(" non è leggibile: va sostituita.");
    struct Case {
        const char* name;
        // No value means that no file is written at all, which is a different case from a file
        // with odd content.
        std::optional<QByteArray> file;
        QString outcome;
    };
    const Case cases[] = {
        {"no file", std::nullopt, QStringLiteral(QUILLORY_SERVICE_URL)},
        {"url empty", QByteArray(R"({"url": ""})"), QStringLiteral(QUILLORY_SERVICE_URL)},
        {"url null", QByteArray(R"({"url": null})"), QStringLiteral(QUILLORY_SERVICE_URL)},
        {"no url", QByteArray(R"({"other": 1})"), QStringLiteral(QUILLORY_SERVICE_URL)},
        {"an array", QByteArray(R"(["https://x.example"])"), QStringLiteral(QUILLORY_SERVICE_URL)},
        {"a number", QByteArray("5"), QStringLiteral(QUILLORY_SERVICE_URL)},
        {"url a number", QByteArray(R"({"url": 5})"), unreadable},
        {"url an object", QByteArray(R"({"url": {}})"), unreadable},
        {"not json", QByteArray("{url: x"), unreadable},
        {"not utf-8", QByteArray("{\"url\": \"\xff\"}"), unreadable},
        {"https with a path", QByteArray(R"({"url": "https://svc.example:8443/api"})"),
         QStringLiteral("https://svc.example:8443/api")},
        {"scheme in capitals", QByteArray(R"({"url": "HTTPS://svc.example"})"), QStringLiteral("https://svc.example")},
        {"http on ::1 with a port", QByteArray(R"({"url": "http://[::1]:8765"})"), QStringLiteral("http://[::1]:8765")},
        {"http on localhost", QByteArray(R"({"url": "http://localhost:8765"})"), QStringLiteral("http://localhost:8765")},
        {"http on 127.0.0.1", QByteArray(R"({"url": "http://127.0.0.1:1"})"), QStringLiteral("http://127.0.0.1:1")},
        {"http on a private address", QByteArray(R"({"url": "http://192.168.1.20:8080"})"),
         QStringLiteral("error: L'indirizzo del servizio nella configurazione (") + path +
             QStringLiteral(") non è valido: «http://192.168.1.20:8080».")},
        {"http on another loopback address", QByteArray(R"({"url": "http://127.0.0.2"})"),
         QStringLiteral("error: L'indirizzo del servizio nella configurazione (") + path +
             QStringLiteral(") non è valido: «http://127.0.0.2».")},
        {"another scheme", QByteArray(R"({"url": "ftp://svc.example"})"),
         QStringLiteral("error: L'indirizzo del servizio nella configurazione (") + path +
             QStringLiteral(") non è valido: «ftp://svc.example».")},
        {"no host", QByteArray(R"({"url": "https:///v1"})"),
         QStringLiteral("error: L'indirizzo del servizio nella configurazione (") + path +
             QStringLiteral(") non è valido: «https:///v1».")},
    };
    for (const auto& c : cases) {
        // Each row starts without a file; otherwise a row that has none would read what the row
        // before it left behind.
        QFile::remove(path);
        if (c.file)
            writeServerFile(*c.file);
        EXPECT_EQ(serverOutcome(), c.outcome) << c.name;
    }
}

// A folder at the file's path exists but cannot be read as a file. That has to be reported as
// unreadable, whereas a path with nothing there quietly gives the default address.
TEST_F(AgentServerConfigTest, AServerFileThatCannotBeOpenedIsUnreadable)
{
    QDir().mkpath(serverFilePath()); // a folder where the file should be
    EXPECT_EQ(serverOutcome(en), QStringLiteral("error: The configuration file ") + serverFilePath() +
                                     QStringLiteral(" cannot be read: it needs to be replaced."));
}

TEST_F(AgentServerConfigTest, EnglishInvalidAddressQuotesTheAddress)
{
    // Plain http to a private address is refused as in the table above. The English message puts
    // the address in straight quotes where the Italian one has «».
    writeServerFile(R"({"url": "http://10.0.0.5"})");
    EXPECT_EQ(serverOutcome(en), QStringLiteral("error: The server address in the configuration (") + serverFilePath() +
                                     QStringLiteral(") is not valid: \"http://10.0.0.5\"."));
}

TEST_F(AgentServerConfigTest, HomeFolderComesFromUserProfileFirst)
{
    // USERPROFILE is set while HOME still leads to the fixture's folder, so the result shows which
    // of the two wins.
    qputenv("USERPROFILE", "/profile");
    EXPECT_EQ(AgentServerConfig::file(), QStringLiteral("/profile/.quillory/server.json"));
    // Without USERPROFILE the lookup falls back to HOME, and so to the fixture's own path.
    qunsetenv("USERPROFILE");
    EXPECT_EQ(AgentServerConfig::file(), serverFilePath());
    // With neither variable there is no folder to look in: file() has no value, and server()
    // treats that like a missing file and gives the default address instead of an error.
    qunsetenv("HOME");
    EXPECT_EQ(AgentServerConfig::file(), std::nullopt);
    EXPECT_EQ(serverOutcome(), QStringLiteral(QUILLORY_SERVICE_URL));
}

TEST_F(AgentServerConfigTest, EnvironmentAddressComesBeforeTheServerFile)
{
    // The file holds a valid address all through the test, so each outcome tells which source was
    // used.
    writeServerFile(R"({"url": "https://file.example"})");
    qputenv("QUILLORY_URL", "https://admin.example");
    EXPECT_EQ(serverOutcome(), QStringLiteral("https://admin.example"));
    // A bad address in the environment is an error of its own: the lookup does not go on to the
    // valid one in the file. The message names the variables in the place where it otherwise gives
    // the path.
    qputenv("QUILLORY_URL", "http://10.0.0.9");
    EXPECT_EQ(serverOutcome(), QStringLiteral("error: L'indirizzo del servizio nella configurazione "
                                              "(QUILLORY_URL / QUILLORY_TOKEN) non è valido: «http://10.0.0.9»."));
    // A variable that is set but empty counts as not set, so the file's address is used again.
    qputenv("QUILLORY_URL", "");
    EXPECT_EQ(serverOutcome(), QStringLiteral("https://file.example"));
}

TEST_F(AgentServerConfigTest, EnvironmentTokenIsNeverReadAsTheKey)
{
    qputenv("QUILLORY_TOKEN", "from-the-environment");
    // Nothing is stored in this vault, so the environment variable is the only place a key could
    // come from.
    DesktopCredentials credentials(std::make_shared<SystemCredentialVault>(std::make_shared<MemoryCredentialChannel>()));
    try {
        AgentServerConfig::load(it, credentials);
        // Reached only if load() returns. Without this line the test would pass when nothing is
        // thrown.
        ADD_FAILURE() << "a key was found";
    } catch (const AgentConfigException& e) {
        EXPECT_EQ(e.message(), it.missingKey);
    }
    qunsetenv("QUILLORY_TOKEN");
}

TEST_F(AgentServerConfigTest, LoadNeedsAKeyAndChecksItBeforeTheAddress)
{
    auto channel = std::make_shared<MemoryCredentialChannel>();
    DesktopCredentials credentials(std::make_shared<SystemCredentialVault>(channel));
    // The address is invalid from the start, so at first both the key and the address are wrong,
    // and the message shows which one is checked first.
    writeServerFile(R"({"url": "http://10.0.0.5"})");
    try {
        AgentServerConfig::load(en, credentials);
        ADD_FAILURE();
    } catch (const AgentConfigException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The access key is missing: enter it in Settings, under \"Access key\"."));
    }
    // With a key stored, the same file now makes load() fail on its address.
    awaitTask(credentials.save(QStringLiteral("k-123"), true, true));
    EXPECT_THROW(AgentServerConfig::load(it, credentials), AgentConfigException); // now the address
    writeServerFile(R"({"url": "https://svc.example/api"})");
    const AgentServerConfig config = AgentServerConfig::load(it, credentials);
    EXPECT_EQ(config.baseUri(), QUrl(QStringLiteral("https://svc.example/api")));
    EXPECT_EQ(config.key(), QStringLiteral("k-123"));

    // The address and the key come from separate places: removing the file brings back the default
    // address, and the key is still found in the vault.
    QFile::remove(serverFilePath());
    EXPECT_EQ(AgentServerConfig::load(it, credentials).baseUri(), QUrl(QStringLiteral(QUILLORY_SERVICE_URL)));
}

TEST_F(AgentServerConfigTest, SaveKeyStoresItValidatedAndAcknowledged)
{
    auto channel = std::make_shared<MemoryCredentialChannel>();
    DesktopCredentials credentials(std::make_shared<SystemCredentialVault>(channel));
    awaitTask(AgentServerConfig::saveKey(QStringLiteral("abc"), credentials));
    // The raw entry is compared as text, which pins its member order and the form of its values.
    // The disclosure is stored as the text "1", the only form that is read back as given.
    EXPECT_EQ(channel->entries.value(QStringLiteral("jelvor.access.v1")),
              QStringLiteral(R"({"key":"abc","validated":true,"disclosure":"1"})"));
    EXPECT_TRUE(credentials.validated());
    EXPECT_TRUE(credentials.disclosure());
}

TEST_F(AgentServerConfigTest, ResetRemovesOnlyTheAddress)
{
    // The member zeta stands before alpha, so the result shows that the remaining members keep
    // their order; a rewrite through QJsonObject, which sorts its keys, would fail here. The file
    // comes back indented by two spaces and without a final line break.
    writeServerFile(R"({"url":"https://x.example","zeta":[1,2],"alpha":"b"})");
    AgentServerConfig::resetAddress(it);
    EXPECT_EQ(readServerFile(), QByteArray("{\n  \"zeta\": [\n    1,\n    2\n  ],\n  \"alpha\": \"b\"\n}"));

    // Without an address nothing is written.
    writeServerFile(R"({"alpha":"b"})");
    AgentServerConfig::resetAddress(it);
    // The compact text is the proof: a rewrite would have brought back the indented form seen
    // above.
    EXPECT_EQ(readServerFile(), QByteArray(R"({"alpha":"b"})"));

    // A missing file is no error for a reset, and the reset must not create one.
    QFile::remove(serverFilePath());
    AgentServerConfig::resetAddress(it);
    EXPECT_FALSE(QFile::exists(serverFilePath()));
}

TEST_F(AgentServerConfigTest, ResetOfAnUnreadableFileLeavesItAsItWas)
{
    // Reset is stricter than the lookup. An array or a bare text at the top level gives the
    // default address when it is read, but here it counts as unreadable, just like broken JSON.
    for (const QByteArray& content : {QByteArray("[1]"), QByteArray("{bad"), QByteArray("\"text\"")}) {
        writeServerFile(content);
        try {
            AgentServerConfig::resetAddress(it);
            ADD_FAILURE() << content.constData();
        } catch (const AgentConfigException& e) {
            EXPECT_EQ(e.message(), it.unreadableConfig(serverFilePath()));
        }
        EXPECT_EQ(readServerFile(), content);
    }
}

TEST_F(AgentServerConfigTest, ResetRefusesWhileTheEnvironmentSetsTheAddress)
{
    writeServerFile(R"({"url":"https://x.example"})");
    // The environment outranks the file, so taking the url out of the file would not change the
    // address in use. Reset throws and leaves the file as it is.
    qputenv("QUILLORY_URL", "https://admin.example");
    try {
        AgentServerConfig::resetAddress(it);
        ADD_FAILURE();
    } catch (const AgentConfigException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("L'indirizzo del servizio è impostato dall'ambiente QUILLORY_URL: "
                                              "chiedi all'amministratore di aggiornarlo."));
    }
    EXPECT_EQ(readServerFile(), QByteArray(R"({"url":"https://x.example"})"));
}

// The key check against the double.
class KeyCheckTest : public ServiceAccessTest {
protected:
    // The limits are read from the fixture when the call is made, so a test has to set them before
    // it calls this.
    KeyCheckResult check(const QString& key, const AccessTexts& texts = AccessTexts::it())
    {
        return awaitTask(AgentServerConfig::check(key, texts, limits, &credentials));
    }

    // Long enough for a loaded machine never to run into them; a case about
    // a limit running out sets a short one.
    static constexpr KeyCheckLimits longLimits{10000ms, 10000ms, 10000ms, 1048576};
    // Only the three times shrink; the last value is the same as in the long set, so a row under
    // these limits differs just in how long it waits.
    static constexpr KeyCheckLimits shortLimits{2000ms, 300ms, 300ms, 1048576};
    KeyCheckLimits limits = longLimits;
};

TEST_F(KeyCheckTest, EveryReplyHasItsOutcome)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        KeyCheck outcome;
        std::optional<QString> text;
        bool runsOutOfTime = false; // checked under the short limits
    };
    const QString timeText = it.noAnswerInTime;
    // Status 200 with a readable body accepts the key, JSON or not. 401, 403 and 426 reject it,
    // provided the body is not JSON of an unexpected shape, and the other replies leave it
    // unverified. The text is the reply's own detail when that is a text. A detail list with a loc
    // gives the message about the request, and one without it falls back to the message with the
    // status.
    const Case cases[] = {
        {"200", ScriptedReply::json(200, Json{{"tools", Json::array()}}), KeyCheck::accepted, std::nullopt},
        {"200 not json", ScriptedReply::text(200, "anything"), KeyCheck::accepted, std::nullopt},
        {"401 with detail", ScriptedReply::json(401, Json{{"detail", "Chiave revocata."}}), KeyCheck::rejected,
         QStringLiteral("Chiave revocata.")},
        {"403 not json", ScriptedReply::text(403, "forbidden"), KeyCheck::rejected, it.serverError(403)},
        {"426", ScriptedReply::json(426, Json{{"detail", "Aggiorna Quillory."}}), KeyCheck::rejected,
         QStringLiteral("Aggiorna Quillory.")},
        {"401 detail list", ScriptedReply::json(401, Json::parse(R"({"detail":[{"loc":["header"],"msg":"x"}]})")),
         KeyCheck::rejected, it.requestNotAccepted},
        {"401 detail list without loc", ScriptedReply::json(401, Json::parse(R"({"detail":[{"msg":"x"}]})")),
         KeyCheck::rejected, it.serverError(401)},
        {"401 a json array", ScriptedReply::json(401, Json::array()), KeyCheck::unverified, it.unexpected},
        {"500", ScriptedReply::text(500, ""), KeyCheck::unverified, it.serverError(500)},
        {"503 with detail", ScriptedReply::json(503, Json{{"detail", "In manutenzione."}}), KeyCheck::unverified,
         QStringLiteral("In manutenzione.")},
        {"redirect", ScriptedReply::redirect(302, "https://elsewhere.example/v1/tools"), KeyCheck::unverified,
         it.serverError(302)},
        {"body of 2 MB", ScriptedReply::text(200, QByteArray(2 * 1024 * 1024, 'a')), KeyCheck::unverified, it.unexpected},
        {"body not utf-8", ScriptedReply::text(200, "\xff\xfe"), KeyCheck::unverified, it.unexpected},
        {"no head in time", ScriptedReply::silence(), KeyCheck::unverified, timeText, true},
        {"silent body", ScriptedReply::stream().write("{").stall(), KeyCheck::unverified, timeText, true},
        {"cut short", ScriptedReply::text(200, "{}").declareLength(50).cut(), KeyCheck::unverified, it.cannotReachAgent},
    };
    for (const auto& c : cases) {
        service.reply("GET", "/v1/tools", c.reply);
        // Set in both directions on each round, so the short limits of one row do not stay in
        // force for the next, such as "cut short".
        limits = c.runsOutOfTime ? shortLimits : longLimits;
        const KeyCheckResult result = check(QStringLiteral("candidate"));
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.text, c.text) << c.name;
    }
}

TEST_F(KeyCheckTest, SendsTheCandidateKeyWithTheComputersHeaders)
{
    // The stored key differs from the candidate, so the Authorization header shows which one was
    // sent. The last argument is what puts the disclosure header on the request.
    awaitTask(credentials.save(QStringLiteral("stored-key"), true, true));
    credentials.setArea(QStringLiteral("settings"));
    // Only the scheme, host and port of the configured address count for the check: its path and
    // query are dropped, and the request still goes to /v1/tools.
    pointServerFileAt(QUrl(service.baseUrl().toString() + QStringLiteral("/api/ignored?x=1")));
    service.reply("GET", "/v1/tools", ScriptedReply::json(200, Json::object()));
    EXPECT_EQ(check(QStringLiteral("candidate")).outcome, KeyCheck::accepted);
    // Stops the test here if the count is wrong, since first() on an empty list is not allowed.
    ASSERT_EQ(service.requests().size(), 1);
    const auto& r = service.requests().first();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/v1/tools");
    EXPECT_EQ(r.header("authorization"), "Bearer candidate");
    EXPECT_EQ(r.header("x-protocol-version"), "1");
    EXPECT_EQ(r.header("x-jelvor-area"), "settings");
    EXPECT_EQ(r.header("x-jelvor-device"), credentials.deviceId()->toUtf8());
    EXPECT_EQ(r.header("x-jelvor-disclosure"), "1");
}

TEST_F(KeyCheckTest, TheChecksConnectionIsClosedAtOnce)
{
    // The service never answers, so the connection would stay open unless the check itself lets go
    // of it when its time runs out.
    service.reply("GET", "/v1/tools", ScriptedReply::silence());
    limits = shortLimits;
    EXPECT_EQ(check(QStringLiteral("k")).outcome, KeyCheck::unverified);
    EXPECT_TRUE(waitUntil([this]() { return service.openConnections() == 0; }, 2000));
}

TEST_F(KeyCheckTest, RefusedConnectionTextDependsOnTheHost)
{
    const quint16 port = refusedPort();
    struct Case {
        QString url;
        QString text;
    };
    const Case cases[] = {
        {QStringLiteral("http://127.0.0.1:%1").arg(port), it.notRunningHere},
        {QStringLiteral("http://localhost:%1").arg(port), it.notRunningHere},
        {QStringLiteral("http://[::1]:%1").arg(port), it.cannotReachInternet},
    };
    for (const auto& c : cases) {
        pointServerFileAt(QUrl(c.url));
        const KeyCheckResult result = check(QStringLiteral("k"));
        EXPECT_EQ(result.outcome, KeyCheck::unverified) << c.url.toStdString();
        EXPECT_EQ(result.text, c.text) << c.url.toStdString();
    }
    pointServerFileAt(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    EXPECT_EQ(check(QStringLiteral("k"), en).text,
              QStringLiteral("The Quillory connection is not running on this computer: start it and try again."));
}

TEST_F(KeyCheckTest, ConfigurationProblemIsUnverifiedWithItsText)
{
    // The lookup throws on this file. The check has to turn that into an unverified result with
    // the same text, and to do so before anything is sent.
    writeServerFile(R"({"url": 7})");
    const KeyCheckResult result = check(QStringLiteral("k"));
    EXPECT_EQ(result.outcome, KeyCheck::unverified);
    EXPECT_EQ(result.text, it.unreadableConfig(serverFilePath()));
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(KeyCheckTest, EnglishServerErrorText)
{
    // The body is not JSON, so there is no detail to show and the text is made from the status
    // alone.
    service.reply("GET", "/v1/tools", ScriptedReply::text(500, "<html>"));
    EXPECT_EQ(check(QStringLiteral("k"), en).text, QStringLiteral("The agent server answered with an error (500)."));
    // An empty loc names no field, so the message carries a fixed phrase in its place.
    service.reply("GET", "/v1/tools", ScriptedReply::json(401, Json::parse(R"({"detail":[{"loc":[]}]})")));
    EXPECT_EQ(check(QStringLiteral("k"), en).text,
              QStringLiteral("The server did not accept the request (field \"dati della richiesta\"). Try again; if it "
                             "happens again, report it."));
}

} // namespace
