/*
 * Runs ServiceStatus against a scripted HTTP service and checks both the requests it sends and the
 * flags it derives from the replies. A test scripts a reply first, then starts the status or calls
 * check, waits for the request or the task, and compares the flags. Without a stored key a check
 * is a GET of the public status; after signIn it is a POST that reports presence. Flags carry over
 * from one check to the next within a status, so the table cases each build a new one. Later tests
 * cover overlapping checks, disposal, polling, the places a key may appear, the provider and
 * lifecycle changes.
 */
#include "access_fixture.h"
#include "core/platform/app_lifecycle.h"
#include "features/access/desktop_credentials.h"
#include "features/access/service_status.h"
#include "features/access/service_status_provider.h"
#include "features/agent/data/agent_server_config.h"
#include "support/agent_service_routes.h"

#include <QDirIterator>
#include <QSignalSpy>

using namespace quillory;
using namespace quillory::testing;
using namespace std::chrono_literals;

namespace {

const AccessTexts& italian = AccessTexts::it();

class ServiceStatusTest : public ServiceAccessTest {
protected:

    // A status whose version lookup answers only when the test says so.
    // The limits are long enough for a loaded machine never to run into
    // them; a case about a limit running out asks for a short one.
    std::unique_ptr<ServiceStatus> makeStatus(const AccessTexts& texts = AccessTexts::it(),
                                              std::chrono::milliseconds limit = 10000ms)
    {
        // Fields not set here keep the defaults of ServiceStatusOptions.
        ServiceStatusOptions options;
        options.poll = 3600000ms; // the tests trigger checks themselves
        options.connect = 10000ms;
        options.head = limit;
        options.chunk = limit;
        // Changes of the process-wide AppLifecycle would otherwise start extra checks and upset
        // the request counts. Tests call lifecycleChanged directly instead.
        options.followLifecycle = false;
        // The callback is stored, not called, so reports carry an empty version until the test
        // invokes answerVersion. The lambda captures the fixture, which must therefore outlive the
        // status.
        options.versionLookup = [this](std::function<void(QString)> answer) { answerVersion = std::move(answer); };
        return std::make_unique<ServiceStatus>(texts, credentials, options);
    }

    // Waits until the save has finished, so a check made afterwards finds the key and becomes a
    // presence report. Call it before start or check.
    void signIn() { awaitTask(credentials.save(QStringLiteral("the-key"), true, true)); }

    // Empty until a status has asked for its version; calling it before that throws
    // std::bad_function_call.
    std::function<void(QString)> answerVersion;
};

// A snapshot of a status, so that one comparison covers all four values. The default, Flags{},
// stands for a healthy service with no message.
struct Flags {
    bool maintenance = false;
    bool unreachable = false;
    bool keyRejected = false;
    QString message;
    // Compares member by member, message included, so a stale text fails a test even when the
    // three booleans match.
    bool operator==(const Flags&) const = default;
};

// GoogleTest prints both sides of a failed comparison through this operator. It must stay in the
// namespace of Flags to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Flags& f)
{
    return os << "{maintenance " << f.maintenance << ", unreachable " << f.unreachable << ", keyRejected "
              << f.keyRejected << ", \"" << f.message.toStdString() << "\"}";
}

Flags flagsOf(const ServiceStatus& s)
{
    return {s.maintenance(), s.unreachable(), s.keyRejected(), s.message()};
}

TEST_F(ServiceStatusTest, BeforeSignInItReadsThePublicStatus)
{
    service.reply("GET", "/v1/client/status", ScriptedReply::json(200, Json{{"schema", 1}, {"maintenance", false}}));
    auto status = makeStatus();
    // The poll interval is an hour, so a request that arrives now shows that start checks at once.
    status->start();
    ASSERT_TRUE(service.waitForRequests(1));
    // The service sees the request before the status has handled the reply. Reading the flags
    // earlier could compare values from before the check.
    ASSERT_TRUE(waitUntil([&]() { return !status->checking(); }));
    const auto& r = service.requests().first();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/v1/client/status");
    EXPECT_EQ(r.header("x-jelvor-area"), "chat");
    EXPECT_EQ(r.header("x-jelvor-device"), credentials.deviceId()->toUtf8());
    EXPECT_FALSE(r.hasHeader("authorization"));
    EXPECT_FALSE(r.hasHeader("x-jelvor-disclosure"));
    EXPECT_EQ(flagsOf(*status), Flags{});
}

TEST_F(ServiceStatusTest, SignedInEveryCheckIsAPresenceReport)
{
    signIn();
    // The area travels twice, in a header and in the body, and both must show the value set here.
    credentials.setArea(QStringLiteral("document"));
    service.reply("POST", "/v1/client/presence", ScriptedReply::json(200, Json{{"schema", 1}, {"maintenance", false}}));
    auto status = makeStatus();
    status->start();
    ASSERT_TRUE(service.waitForRequests(1));
    ASSERT_TRUE(waitUntil([&]() { return !status->checking(); }));
    {
        const auto& r = service.requests().first();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/v1/client/presence");
        EXPECT_EQ(r.header("authorization"), "Bearer the-key");
        EXPECT_EQ(r.header("content-type"), "application/json; charset=utf-8");
        EXPECT_EQ(r.header("x-jelvor-disclosure"), "1");
        EXPECT_EQ(r.header("x-jelvor-area"), "document");
        // The version is empty until its lookup answers.
        EXPECT_EQ(r.body, R"({"area":"document","version":"","foreground":true,"platform":"windows"})");
    }
    // The answer is only kept for the next report. The lifecycle change is what triggers that
    // report, so the second body shows the new version and the new foreground value together. The
    // first check has to be over by then, or the trigger would be dropped.
    answerVersion(QStringLiteral("1.0.0+7"));
    status->lifecycleChanged(false);
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(service.requests()[1].body, R"({"area":"document","version":"1.0.0+7","foreground":false,"platform":"windows"})");
    EXPECT_FALSE(status->foreground());
}

TEST_F(ServiceStatusTest, BuiltInVersionLookupAnswersBeforeTheFirstReport)
{
    signIn();
    service.reply("POST", "/v1/client/presence", ScriptedReply::json(200, Json{{"schema", 1}, {"maintenance", false}}));
    // No versionLookup is set here, so the built-in one is used. It has to answer before the first
    // report is built, unlike the held lookup of makeStatus.
    ServiceStatusOptions options;
    options.followLifecycle = false;
    ServiceStatus status(italian, credentials, options);
    status.start();
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_EQ(service.requests().first().json()["version"], QUILLORY_VERSION "+" QUILLORY_BUILD_NUMBER);
}

// A healthy status body of exactly n bytes.
QByteArray statusBodyOfSize(qsizetype n)
{
    // The head is 43 bytes and the closing quote and brace are 2, so n must be at least 45. For n
    // = 65536 the message has 65536 - 45 = 65491 letters, the length the table expects.
    const QByteArray head = R"({"schema":1,"maintenance":false,"message":")";
    return head + QByteArray(n - head.size() - 2, 'a') + "\"}";
}

TEST_F(ServiceStatusTest, EveryReplyFoldsIntoTheFlags)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        bool fromStale; // after a 503 "earlier" and then a failed check
        // Given in the order maintenance, unreachable, keyRejected, message. A reply can take
        // effect in part: for a 200 with maintenance true and the number 3 as message, maintenance
        // is applied before the message fails, which gives {true, true, false, ""}.
        Flags after;
        bool runsOutOfTime = false; // checked under a short limit
    };
    // A valid 200 replaces everything, stale message included; it needs a schema equal to 1, so
    // 1.0 passes, and a boolean maintenance. A 503 sets maintenance, clears unreachable and takes
    // its text from message, then detail, then the default. A 401, 403 or 426 with a JSON object
    // rejects the key but leaves maintenance and unreachable alone: from the stale start, 401 ends
    // with all three set. The other failures set unreachable and keep the rest. A body may have
    // 65536 bytes, not one more.
    const Case cases[] = {
        {"200 healthy", ScriptedReply::json(200, Json::parse(R"({"schema":1,"maintenance":false})")), true, {}},
        {"200 schema 1.0", ScriptedReply::json(200, Json::parse(R"({"schema":1.0,"maintenance":false})")), true, {}},
        {"200 maintenance with message",
         ScriptedReply::json(200, Json::parse(R"({"schema":1,"maintenance":true,"message":"Lavori in corso"})")), false,
         {true, false, false, QStringLiteral("Lavori in corso")}},
        {"200 schema 2", ScriptedReply::json(200, Json::parse(R"({"schema":2,"maintenance":false})")), false,
         {false, true, false, QString()}},
        {"200 maintenance as text", ScriptedReply::json(200, Json::parse(R"({"schema":1,"maintenance":"false"})")), false,
         {false, true, false, QString()}},
        {"200 without schema", ScriptedReply::json(200, Json::parse(R"({"maintenance":false})")), false,
         {false, true, false, QString()}},
        {"200 message not text", ScriptedReply::json(200, Json::parse(R"({"schema":1,"maintenance":true,"message":3})")),
         false, {true, true, false, QString()}},
        {"503 empty object", ScriptedReply::json(503, Json::object()), true,
         {true, false, false, QStringLiteral("Jelvor è in manutenzione")}},
        {"503 detail", ScriptedReply::json(503, Json{{"detail", "Torniamo alle 18."}}), false,
         {true, false, false, QStringLiteral("Torniamo alle 18.")}},
        {"503 message before detail", ScriptedReply::json(503, Json{{"message", "m"}, {"detail", "d"}}), false,
         {true, false, false, QStringLiteral("m")}},
        {"401 detail", ScriptedReply::json(401, Json{{"detail", "Chiave revocata."}}), true,
         {true, true, true, QStringLiteral("Chiave revocata.")}},
        {"403 without detail", ScriptedReply::json(403, Json::object()), false, {false, false, true, italian.keyRefused}},
        {"426", ScriptedReply::json(426, Json{{"detail", "Aggiorna."}}), false,
         {false, false, true, QStringLiteral("Aggiorna.")}},
        {"401 not json", ScriptedReply::text(401, "Unauthorized"), false, {false, true, false, QString()}},
        {"401 detail not text", ScriptedReply::json(401, Json{{"detail", 5}}), false, {false, true, true, QString()}},
        {"500", ScriptedReply::json(500, Json::object()), false, {false, true, false, QString()}},
        {"redirect", ScriptedReply::redirect(307, "/v1/other"), false, {false, true, false, QString()}},
        {"200 an array", ScriptedReply::json(200, Json::array()), false, {false, true, false, QString()}},
        {"200 not utf-8", ScriptedReply::text(200, "{\"schema\":1,\"maintenance\":false,\"message\":\"\xff\"}"), false,
         {false, true, false, QString()}},
        {"body of 65537 bytes", ScriptedReply::text(200, statusBodyOfSize(65537)), false, {false, true, false, QString()}},
        {"body of 65536 bytes", ScriptedReply::text(200, statusBodyOfSize(65536)), false,
         {false, false, false, QString(65536 - 45, QLatin1Char('a'))}},
        {"no head in time", ScriptedReply::silence(), false, {false, true, false, QString()}, true},
        {"silent body", ScriptedReply::stream(200, "application/json").write("{").stall(), false,
         {false, true, false, QString()}, true},
        {"cut short", ScriptedReply::text(200, "{}").declareLength(40).cut(), false, {false, true, false, QString()}},
    };
    for (const auto& c : cases) {
        // The two silent replies end only when a limit runs out, and would each take ten seconds
        // under the usual one. The first runs into the head limit; the second sends a head and one
        // byte, then runs into the chunk limit.
        auto status = c.runsOutOfTime ? makeStatus(AccessTexts::it(), 300ms) : makeStatus();
        if (c.fromStale) {
            // The order matters. The 503 sets maintenance and the message but clears unreachable;
            // the 500 after it sets unreachable and leaves the other values as they were.
            service.reply("GET", "/v1/client/status", ScriptedReply::json(503, Json{{"message", "earlier"}}));
            awaitTask(status->check());
            service.reply("GET", "/v1/client/status", ScriptedReply::json(500, Json::object()));
            awaitTask(status->check());
            ASSERT_EQ(flagsOf(*status), (Flags{true, true, false, QStringLiteral("earlier")})) << c.name;
        }
        // A scripted reply serves its route until another one is set, so this replaces the reply
        // used for the stale start.
        service.reply("GET", "/v1/client/status", c.reply);
        awaitTask(status->check());
        EXPECT_EQ(flagsOf(*status), c.after) << c.name;
        EXPECT_FALSE(status->checking()) << c.name;
    }
}

TEST_F(ServiceStatusTest, RejectedKeyKeepsUnreachableUntilAHealthyReply)
{
    auto status = makeStatus();
    service.reply("GET", "/v1/client/status", ScriptedReply::hangUp());
    awaitTask(status->check());
    ASSERT_TRUE(status->unreachable());
    // A 401 proves that the server answered, yet it does not clear unreachable; it only adds the
    // rejection and its text. The healthy 200 further down resets all of it.
    service.reply("GET", "/v1/client/status", ScriptedReply::json(401, Json{{"detail", "No."}}));
    awaitTask(status->check());
    EXPECT_EQ(flagsOf(*status), (Flags{false, true, true, QStringLiteral("No.")}));
    service.reply("GET", "/v1/client/status", ScriptedReply::json(200, Json{{"schema", 1}, {"maintenance", false}}));
    awaitTask(status->check());
    EXPECT_EQ(flagsOf(*status), Flags{});
}

TEST_F(ServiceStatusTest, UnreachableAddressesAreUnreachable)
{
    // The first address refuses the connection; the second is a private network address over plain
    // http.
    const QString urls[] = {QStringLiteral("http://127.0.0.1:%1").arg(refusedPort()), QStringLiteral("http://10.0.0.1")};
    for (const auto& url : urls) {
        // The server file has to be in place before the status is made and checked.
        pointServerFileAt(QUrl(url));
        auto status = makeStatus();
        awaitTask(status->check());
        EXPECT_TRUE(status->unreachable()) << url.toStdString();
    }
    // A url of the wrong type must end as unreachable too, not as an exception out of the awaited
    // check.
    writeServerFile(R"({"url": false})");
    auto status = makeStatus();
    awaitTask(status->check());
    EXPECT_TRUE(status->unreachable());
}

TEST_F(ServiceStatusTest, EnglishDefaultTexts)
{
    auto status = makeStatus(AccessTexts::en());
    service.reply("GET", "/v1/client/status", ScriptedReply::json(503, Json::object()));
    awaitTask(status->check());
    EXPECT_EQ(status->message(), QStringLiteral("Jelvor is under maintenance"));
    // A 401 without detail falls back to a text from the same AccessTexts, just as the 503 above
    // does.
    service.reply("GET", "/v1/client/status", ScriptedReply::json(401, Json::object()));
    awaitTask(status->check());
    EXPECT_EQ(status->message(),
              QStringLiteral("The server does not recognise this key: check that you copied all of it, or ask for a new one."));
}

TEST_F(ServiceStatusTest, TriggersDuringACheckAreDropped)
{
    // The delayed head keeps the first check open while the other triggers arrive.
    service.reply("GET", "/v1/client/status",
                  ScriptedReply::json(200, Json{{"schema", 1}, {"maintenance", false}}).headDelay(150));
    auto status = makeStatus();
    QSignalSpy changed(status.get(), &ServiceStatus::changed);
    // The check begins inside the call, so checking is already true when it returns and the next
    // triggers meet a running check.
    auto first = status->check();
    EXPECT_TRUE(status->checking());
    status->lifecycleChanged(true);
    // A dropped check still returns a task that completes, so callers can await it without knowing
    // that another one was running.
    awaitTask(status->check());
    awaitTask(std::move(first));
    // Gives a request queued by mistake time to arrive before the requests are counted.
    spinFor(50);
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_EQ(changed.count(), 2); // the start and the end of the one check
}

TEST_F(ServiceStatusTest, DisposingDuringACheckEndsItQuietly)
{
    // With no reply and a ten-second limit, the check is certain to be still running when it is
    // disposed.
    service.reply("GET", "/v1/client/status", ScriptedReply::silence());
    auto status = makeStatus();
    auto running = status->check();
    ASSERT_TRUE(service.waitForRequests(1));
    // Created after the check has started, so the signal for its start is not counted and zero
    // means that disposal emitted nothing.
    QSignalSpy changed(status.get(), &ServiceStatus::changed);
    status->dispose();
    awaitTask(std::move(running));
    EXPECT_EQ(changed.count(), 0);
    // A check ended by disposal is not a failed one, so it must not set unreachable.
    EXPECT_FALSE(status->unreachable());
    // Disposal has to close the connection as well, since the service never answers on it.
    EXPECT_TRUE(waitUntil([this]() { return service.openConnections() == 0; }));
    awaitTask(status->check()); // ignored after disposal
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(ServiceStatusTest, DestroyingDuringACheckIsSafe)
{
    service.reply("GET", "/v1/client/status", ScriptedReply::silence());
    auto status = makeStatus();
    auto running = status->check();
    ASSERT_TRUE(service.waitForRequests(1));
    // Destroys the status without calling dispose first, while its task is still waiting for a
    // reply.
    status.reset();
    // The task outlives its object here. It has to finish without touching the destroyed status
    // and without leaving the caller waiting.
    awaitTask(std::move(running));
    SUCCEED();
}

TEST_F(ServiceStatusTest, PollsAgainAndAgain)
{
    service.reply("GET", "/v1/client/status", ScriptedReply::json(200, Json{{"schema", 1}, {"maintenance", false}}));
    ServiceStatusOptions options;
    // One request comes from start, so reaching three takes at least two polls. The single
    // scripted reply answers all of them.
    options.poll = 30ms;
    options.followLifecycle = false;
    ServiceStatus status(italian, credentials, options);
    status.start();
    EXPECT_TRUE(service.waitForRequests(3));
    status.dispose();
}

// Leaves the poll interval and the limits at their defaults; the tests that use it call check
// themselves and never start.
ServiceStatusOptions quietOptions()
{
    ServiceStatusOptions options;
    options.followLifecycle = false;
    return options;
}

// Captures every debug, warning and info line of the process.
class MessageCapture {
public:
    // The Qt message handler is process-wide. The previous one is kept and put back by the
    // destructor, so captures must end in the reverse order of their creation.
    MessageCapture() { previous_ = qInstallMessageHandler(&MessageCapture::handle); }
    ~MessageCapture() { qInstallMessageHandler(previous_); }
    // Qt takes a plain function as handler, which has no object to write to, so the lines live in
    // a static list. They outlast a capture, and a test has to clear them first.
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }

private:
    // The type is ignored, so every severity is recorded. Nothing is passed on to the previous
    // handler, so messages are not printed during a capture.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { lines().append(message); }
    QtMessageHandler previous_;
};

TEST_F(ServiceStatusTest, TheKeyAppearsOnlyInTheAuthorizationHeader)
{
    const QString key = QStringLiteral("sk-live-3f9a2b7c1d");
    MessageCapture capture;
    MessageCapture::lines().clear();
    // Puts the key in plain text into the server file, the place it must have left by the time the
    // files are searched below.
    writeServerFile(json::dumpBytes(Json{{"url", json::toStd(service.baseUrl().toString())}, {"token", json::toStd(key)}}));
    installServiceRoutes(service, key);
    service.reply("GET", "/v1/client/status", ScriptedReply::json(500, Json::object())); // a failing check too

    // Uses credentials of its own instead of the fixture's, so that initialize reads the file just
    // written.
    DesktopCredentials creds(std::make_shared<SystemCredentialVault>(channel));
    awaitTask(creds.initialize()); // moves the old key into the vault
    ASSERT_EQ(creds.key(), key);
    {
        auto status = std::make_unique<ServiceStatus>(italian, creds, quietOptions());
        awaitTask(status->check());
    }
    // The wrong key ends with the real one, so the searches below would find a leak of either.
    ASSERT_EQ(awaitTask(AgentServerConfig::check(QStringLiteral("wrong") + key, italian, {}, &creds)).outcome, KeyCheck::rejected);
    ASSERT_EQ(awaitTask(AgentServerConfig::check(key, italian, {}, &creds)).outcome, KeyCheck::accepted);
    // Saves the key once more through this path, so its writes are covered by the file search as
    // well.
    awaitTask(AgentServerConfig::saveKey(key, creds));
    {
        auto status = std::make_unique<ServiceStatus>(italian, creds, quietOptions());
        awaitTask(status->check());
        EXPECT_FALSE(status->unreachable());
        // The silence makes the next report run out of time after 100 ms, so messages logged on
        // the failure path are searched too.
        service.reply("POST", "/v1/client/presence", ScriptedReply::silence());
        ServiceStatusOptions shortWait;
        shortWait.head = 100ms;
        shortWait.followLifecycle = false;
        auto failing = std::make_unique<ServiceStatus>(italian, creds, shortWait);
        awaitTask(failing->check());
        EXPECT_TRUE(failing->unreachable());
    }

    for (const auto& line : MessageCapture::lines())
        EXPECT_FALSE(line.contains(key)) << line.toStdString();
    // No file under the home folder holds the key any more.
    QDirIterator files(home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Hidden files are included. The search is for the UTF-8 bytes of the key, so it finds plain
    // text and not an encoded form.
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(key.toUtf8())) << f.fileName().toStdString();
    }
    // Every request that carried the key carried it only in its authorization header.
    for (const auto& r : service.requests()) {
        EXPECT_FALSE(r.target.contains(key.toUtf8()));
        EXPECT_FALSE(r.body.contains(key.toUtf8()));
        for (const auto& h : r.headers)
            if (h.first != "authorization") {
                EXPECT_FALSE(h.second.contains(key.toUtf8())) << h.first.constData();
            }
    }
    // Guards against an empty pass: the header checks above would also succeed if no presence
    // report had been sent.
    EXPECT_GE(service.requests("/v1/client/presence").size(), 2);
}

} // namespace

namespace {

TEST_F(ServiceStatusTest, ProviderStartsPollingAndARebuildStartsAFreshStatus)
{
    service.reply("GET", "/v1/client/status", ScriptedReply::json(200, Json{{"schema", 1}, {"maintenance", false}}));
    ProviderContainer container;
    EXPECT_FALSE(container.read(desktopAccessEnabledProvider));
    // Reading the provider is enough to start the status; the test never calls start.
    const auto first = container.read(serviceStatusProvider);
    ASSERT_TRUE(service.waitForRequests(1));
    // Lets the first check end before the rebuild, so that it is the disposal of an idle status
    // that is tested.
    ASSERT_TRUE(waitUntil([&]() { return !first->checking(); }));
    // Disposes the current status; the next read builds another. The test still holds the first
    // one, so it can ask whether it was disposed.
    container.invalidate(serviceStatusProvider);
    const auto second = container.read(serviceStatusProvider);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->disposed());
    EXPECT_FALSE(second->disposed());
    // The count includes the first status's request, so the second one must come from the new
    // status.
    EXPECT_TRUE(service.waitForRequests(2));
}

} // namespace

namespace {

TEST_F(ServiceStatusTest, LifecycleChangesCheckAndSetTheForeground)
{
    signIn();
    service.reply("POST", "/v1/client/presence", ScriptedReply::json(200, Json{{"schema", 1}, {"maintenance", false}}));
    // followLifecycle keeps its default here, so the status reacts to AppLifecycle itself. With an
    // hour between polls, the second and third requests can only come from the lifecycle changes.
    ServiceStatusOptions options;
    options.poll = 3600000ms;
    ServiceStatus status(italian, credentials, options);
    status.start();
    ASSERT_TRUE(service.waitForRequests(1));
    ASSERT_TRUE(waitUntil([&]() { return !status.checking(); }));
    // AppLifecycle is shared by the whole process, so its state is saved here and put back at the
    // end for the tests that follow.
    const auto before = AppLifecycle::instance().state();
    AppLifecycle::instance().set(LifecycleState::hidden);
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_FALSE(status.foreground());
    EXPECT_EQ(service.requests()[1].json()["foreground"], false);
    // A change that arrives during a check starts no new one, so the report for hidden must be
    // finished before resumed is set.
    ASSERT_TRUE(waitUntil([&]() { return !status.checking(); }));
    AppLifecycle::instance().set(LifecycleState::resumed);
    ASSERT_TRUE(service.waitForRequests(3));
    EXPECT_EQ(service.requests()[2].json()["foreground"], true);
    // The state may have been unset before the test, in which case there is no value to put back.
    if (before)
        AppLifecycle::instance().set(*before);
}

} // namespace
