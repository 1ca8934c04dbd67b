// The service double must speak HTTP and the service's protocol as the real
// service does, or the client tests prove nothing: these pin what it hears
// and how it answers, over raw sockets and through the real program.
#include "protocol_fixture.h"

#include "features/agent/data/http_client.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>

using namespace quillory;
using namespace quillory::testing;

namespace {

// A raw HTTP/1.1 exchange: writes the request text and reads until `replies`
// complete replies arrived or the peer closed.
class RawClient {
public:
    // EXPECT rather than ASSERT, because a constructor cannot use the return statement inside
    // ASSERT.
    explicit RawClient(quint16 port)
    {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket_.waitForConnected(5000));
    }

    void send(const QByteArray& request)
    {
        socket_.write(request);
        socket_.flush();
    }

    // The status codes of the next `count` replies; fewer when the peer closed.
    QList<int> statuses(int count)
    {
        QList<int> found;
        // The condition runs repeatedly. Each pass adds the bytes that have arrived and takes
        // complete replies off the front of `buffer_`; an unfinished reply stays there for the
        // next pass, and surplus replies stay for the next call.
        waitUntil([&] {
            buffer_ += socket_.readAll();
            while (found.size() < count) {
                const qsizetype end = buffer_.indexOf("\r\n\r\n");
                if (end < 0)
                    break;
                const QByteArray head = buffer_.left(end);
                const QRegularExpressionMatch length =
                    QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)")).match(QString::fromLatin1(head));
                // A head without a length counts as having no body, unless the chunked case below
                // sets the size.
                qsizetype bodySize = length.hasMatch() ? length.captured(1).toLongLong() : 0;
                if (head.toLower().contains("transfer-encoding: chunked")) {
                    // The body ends with its empty last chunk.
                    const qsizetype last = buffer_.indexOf("\r\n0\r\n\r\n", end);
                    if (last < 0)
                        break;
                    // The marker is 7 bytes long and the body starts 4 bytes after `end`. With
                    // `end` at 100 and `last` at 150 the body is 150 + 7 - 104 = 53 bytes. An
                    // empty chunked body has its marker at `end` + 2, overlapping the blank line,
                    // which gives 5 bytes: the last chunk alone. This is why the search starts at
                    // `end` and not after the head.
                    bodySize = last + 7 - (end + 4);
                }
                if (buffer_.size() < end + 4 + bodySize)
                    break;
                // `HTTP/1.1 ` takes nine characters, so the three digits of the status start at
                // index 9.
                found.append(head.mid(9, 3).toInt());
                lastHead_ = head;
                // Removes exactly one reply, so that with pipelined requests the next head is at
                // the front.
                buffer_.remove(0, end + 4 + bodySize);
            }
            // Data is read before the state is looked at, so replies that came just before the
            // peer closed are still counted.
            return found.size() >= count || socket_.state() != QAbstractSocket::ConnectedState;
        });
        return found;
    }

    // Waits instead of looking once, because the close can arrive after the reply has been read.
    bool closedByPeer()
    {
        return waitUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; }, 2000);
    }

    // The head of the latest reply taken by `statuses`; after `statuses(2)` it is that of the
    // second one.
    const QByteArray& lastHead() const { return lastHead_; }

private:
    QTcpSocket socket_;
    // Received but not yet counted bytes, kept between calls.
    QByteArray buffer_;
    QByteArray lastHead_;
};

// `extra` must consist of whole header lines, each with its own line end, since the blank line
// that ends the head follows directly. The zero length tells the server that the next pipelined
// request starts right after it.
QByteArray plainRequest(const QByteArray& method, const QByteArray& target, const QByteArray& extra = {})
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n" + extra + "\r\n";
}

// The path must be split at its slashes before decoding. `a%20b%2Fc` then stays one segment and
// becomes `a b/c`; decoded first, it would be two segments and miss the route.
TEST(ServiceDoubleHttp, RoutesOnTheEncodedPathAndDecodesEachSegmentOnItsOwn)
{
    ServiceDouble service;
    ASSERT_TRUE(service.listen());
    service.reply("DELETE", QStringLiteral("/v1/sessions/{id}/attachments/{name}"), ScriptedReply::json(200, Json::object()));
    RawClient raw(service.port());
    raw.send(plainRequest("DELETE", "/v1/sessions/a%20b%2Fc/attachments/atto%20di%20citazione.pdf"));
    EXPECT_EQ(raw.statuses(1), QList<int>{200});
    ASSERT_EQ(service.requests().size(), 1);
    const RecordedRequest& heard = service.requests().first();
    EXPECT_EQ(heard.params.value(QStringLiteral("id")), QStringLiteral("a b/c"));
    EXPECT_EQ(heard.params.value(QStringLiteral("name")), QStringLiteral("atto di citazione.pdf"));
    EXPECT_EQ(heard.rawPath, "/v1/sessions/a%20b%2Fc/attachments/atto%20di%20citazione.pdf");
}

// A plus sign is a blank here and `%2B` is a real plus, so plus signs must be replaced before the
// percent codes are decoded: `ab+cd%2B` gives `ab cd+`. In the other order the decoded plus would
// turn into a blank as well.
TEST(ServiceDoubleHttp, DecodesQueryValuesAsAForm)
{
    const struct {
        QByteArray query;
        QString value;
    } cases[] = {
        {"name=a+b", QStringLiteral("a b")},
        {"name=a%20b", QStringLiteral("a b")},
        {"name=a%2Bb", QStringLiteral("a+b")},
        {"name=sha256%3Aab+cd%2B&page=3", QStringLiteral("sha256:ab cd+")},
        {"page=3&name=%C3%A8", QStringLiteral("è")},
    };
    ServiceDouble service;
    ASSERT_TRUE(service.listen());
    service.reply("GET", QStringLiteral("/source"), ScriptedReply::json(200, Json::object()));
    for (const auto& c : cases) {
        // Leaves only this case's request in the list, so `first()` below cannot pick up an
        // earlier one.
        service.clearRequests();
        RawClient raw(service.port());
        raw.send(plainRequest("GET", "/source?" + c.query));
        EXPECT_EQ(raw.statuses(1), QList<int>{200});
        ASSERT_EQ(service.requests().size(), 1) << c.query.constData();
        EXPECT_EQ(service.requests().first().queryValue(QStringLiteral("name")), c.value) << c.query.constData();
    }
}

// Replies must come back whole and in order on one socket, whether requests arrive together or
// after a pause. The request that asks to close is still answered before the connection ends.
TEST(ServiceDoubleHttp, KeepsTheConnectionOpenUntilTheClientAsksToClose)
{
    ServiceDouble service;
    ASSERT_TRUE(service.listen());
    service.reply("GET", QStringLiteral("/a"), ScriptedReply::json(200, Json{{"n", 1}}));
    service.reply("GET", QStringLiteral("/b"), runReply(Json::array({Json{{"type", "done"}}})));
    RawClient raw(service.port());
    // Two requests in one write (pipelined), then a third after the answers.
    raw.send(plainRequest("GET", "/a") + plainRequest("GET", "/b"));
    const QList<int> first = raw.statuses(2);
    EXPECT_EQ(first, (QList<int>{200, 200}));
    EXPECT_TRUE(raw.lastHead().contains("Connection: keep-alive"));
    raw.send(plainRequest("GET", "/a", "Connection: close\r\n"));
    EXPECT_EQ(raw.statuses(1), QList<int>{200});
    EXPECT_TRUE(raw.lastHead().contains("Connection: close"));
    EXPECT_TRUE(raw.closedByPeer());
    ASSERT_EQ(service.requests().size(), 3);
    for (const RecordedRequest& r : service.requests())
        EXPECT_EQ(r.connection, 1);
}

// Each call is awaited before the next begins, so the connection is idle again and can be reused;
// overlapping calls could need more than one.
TEST_F(ProtocolTest, TheClientsRequestsShareOneKeptConnection)
{
    auto client = makeClient();
    for (int i = 0; i < 3; ++i)
        awaitTask(client->submitToolResult(QStringLiteral("t1"), QStringLiteral("c%1").arg(i), Json{{"ok", true}}));
    ASSERT_EQ(service.requests().size(), 3);
    for (const RecordedRequest& r : service.requests())
        EXPECT_EQ(r.connection, 1);
}

// The headers every request class carries, and how the service refuses a
// request that lacks one.
struct HeaderCase {
    // Also becomes the end of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    QByteArray method;
    QString path;
    // Empty when no header is left out; the same holds for `replace`, since an empty name matches
    // no header.
    QByteArray drop;        // header left out
    QByteArray replace;     // header given another value...
    QByteArray value;       // ...this one
    int status;             // the service's answer
    // Only has to occur somewhere in the body. For a missing header it is the header's name in
    // lower case.
    QByteArray detailPart;  // part of the answer's JSON
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// HeaderCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class HeaderChecks : public ::testing::TestWithParam<HeaderCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.listen());
        // This key must match the one in the full set of headers below, or the cases that expect
        // success would get a 401.
        installAllRoutes(service, QStringLiteral("key-1"));
    }
    ServiceDouble service;
};

// Starts from a request that carries every header and then drops or changes at most one, so the
// answer depends on that header alone.
TEST_P(HeaderChecks, RefuseWhatTheServiceRefuses)
{
    const HeaderCase& c = GetParam();
    HttpRequest request;
    request.method = c.method;
    // The path of the case replaces that of the base address, and a query such as `?name=a&page=1`
    // is kept.
    request.url = service.baseUrl().resolved(QUrl(c.path));
    const QList<std::pair<QByteArray, QByteArray>> full{
        {"authorization", "Bearer key-1"},
        {"X-Protocol-Version", "1"},
        {"X-Source-Links-Version", "1"},
        {"X-Jelvor-Area", "chat"},
        {"content-type", "application/json; charset=utf-8"},
    };
    // Header names are compared without regard to case, as HTTP treats them.
    for (const auto& [name, value] : full)
        if (name.compare(c.drop, Qt::CaseInsensitive) != 0)
            request.setHeader(name, name.compare(c.replace, Qt::CaseInsensitive) == 0 ? c.value : value);
    // One body serves the different POST routes; `runWithoutJsonBody` sends it too and leaves out
    // only its content type.
    if (c.method == "POST")
        request.body = R"({"sessionId":"t1","prompt":"Ciao","name":"a.pdf","mimeType":"application/pdf","data":""})";
    HttpClient http(std::chrono::milliseconds(5000));
    auto reply = http.send(request);
    // The coroutine takes the reply as a parameter and captures nothing. Parameters are copied
    // into the coroutine's frame, while captures would die with the temporary lambda at the end of
    // this statement, before the task is awaited. `reply` must stay alive until then.
    auto outcome = [](HttpReply* r) -> QCoro::Task<std::pair<int, QByteArray>> {
        // The status is read only after the head has been awaited.
        co_await r->head();
        QByteArray body = co_await r->readAll();
        co_return std::pair{r->status(), body};
    }(reply.get());
    const auto [status, body] = awaitTask(std::move(outcome));
    EXPECT_EQ(status, c.status) << body.constData();
    EXPECT_TRUE(body.contains(c.detailPart)) << body.constData();
}

// A missing or wrong key gives 401 and a missing header 422, but a protocol version that is
// present and different gives 426. The cases named `NeedsNo` pin the opposite: routes that must
// answer 200 without a header that others insist on.
INSTANTIATE_TEST_SUITE_P(ServiceDoubleHttp, HeaderChecks,
    ::testing::Values(
        HeaderCase{"runWithEverything", "POST", "/v1/agent/runs", {}, {}, {}, 200, "done"},
        HeaderCase{"runWithoutKey", "POST", "/v1/agent/runs", "authorization", {}, {}, 401, "detail"},
        HeaderCase{"runWithAnotherKey", "POST", "/v1/agent/runs", {}, "authorization", "Bearer key-2", 401, "detail"},
        HeaderCase{"runWithoutProtocolVersion", "POST", "/v1/agent/runs", "X-Protocol-Version", {}, {}, 422,
            "x-protocol-version"},
        HeaderCase{"runOfAnotherProtocolVersion", "POST", "/v1/agent/runs", {}, "X-Protocol-Version", "2", 426, "detail"},
        HeaderCase{"runWithoutSourceLinksVersion", "POST", "/v1/agent/runs", "X-Source-Links-Version", {}, {}, 422,
            "x-source-links-version"},
        HeaderCase{"runWithoutArea", "POST", "/v1/agent/runs", "X-Jelvor-Area", {}, {}, 422, "x-jelvor-area"},
        HeaderCase{"runWithoutJsonBody", "POST", "/v1/agent/runs", "content-type", {}, {}, 422, "body"},
        HeaderCase{"toolResultWithoutKey", "POST", "/v1/agent/runs/t1/tool-results", "authorization", {}, {}, 401, "detail"},
        HeaderCase{"toolResultNeedsNoSourceLinks", "POST", "/v1/agent/runs/t1/tool-results", "X-Source-Links-Version", {},
            {}, 200, "{}"},
        HeaderCase{"uploadWithoutProtocolVersion", "POST", "/v1/sessions/t1/attachments", "X-Protocol-Version", {}, {},
            422, "x-protocol-version"},
        HeaderCase{"deletionWithoutKey", "DELETE", "/v1/sessions/t1/attachments", "authorization", {}, {}, 401, "detail"},
        HeaderCase{"sourceWithoutArea", "GET", "/v1/sessions/t1/source?name=a&page=1", "X-Jelvor-Area", {}, {}, 422,
            "x-jelvor-area"},
        HeaderCase{"reviewWithoutKey", "POST", "/v1/documents/review", "authorization", {}, {}, 401, "detail"},
        HeaderCase{"keyCheckWithAnotherKey", "GET", "/v1/tools", {}, "authorization", "Bearer nope", 401, "detail"},
        HeaderCase{"statusNeedsNoKey", "GET", "/v1/client/status", "authorization", {}, {}, 200, "schema"},
        HeaderCase{"statusWithoutArea", "GET", "/v1/client/status", "X-Jelvor-Area", {}, {}, 422, "x-jelvor-area"},
        HeaderCase{"presenceWithoutKey", "POST", "/v1/client/presence", "authorization", {}, {}, 401, "detail"},
        HeaderCase{"presenceNeedsNoProtocolVersion", "POST", "/v1/client/presence", "X-Protocol-Version", {}, {}, 200,
            "schema"}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// The client has to encode the blank and the slash, and the service has to decode them again, so
// both must agree for `id` to equal the original session.
TEST_F(ProtocolTest, ASessionIdWithABlankAndASlashReachesItsRoutes)
{
    const QString session = QStringLiteral("a b/c");
    service.reply("POST", QStringLiteral("/v1/agent/runs/{id}/tool-results"), ScriptedReply::json(200, Json::object()));
    // A deletion that really reaches its route fails here; one that missed it
    // would get a 404 and count as deleted.
    service.reply("DELETE", QStringLiteral("/v1/sessions/{id}/attachments"),
        ScriptedReply::json(500, Json{{"detail", "Il fascicolo è bloccato."}}));
    auto client = makeClient();
    awaitTask(client->submitToolResult(session, QStringLiteral("call-1"), Json{{"ok", true}}));
    try {
        awaitTask(client->deleteCaseFile(session));
        ADD_FAILURE() << "the deletion did not reach its route";
    } catch (const AgentServiceError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Il fascicolo è bloccato."));
    }
    // Exactly two requests, so neither call was repeated or sent elsewhere.
    ASSERT_EQ(service.requests().size(), 2);
    for (const RecordedRequest& r : service.requests())
        EXPECT_EQ(r.params.value(QStringLiteral("id")), session) << r.target.constData();
}

// The program: started as the README says, it serves every endpoint the
// application uses, for the one key it was given.
class ServiceDoubleProgram : public ::testing::Test {
protected:
    // The server runs until it is killed, and a failed ASSERT can leave a test early, so the
    // process is ended here and not in the tests. Waiting after the kill makes sure it is gone
    // before `process` is destroyed.
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Port 0 lets the system pick a free port, so the address has to be read from the program's
    // output. Gives an invalid URL if the program does not start, exits early or prints no
    // address.
    QUrl start(const QString& key)
    {
        process.start(QStringLiteral(QUILLORY_BINARY_DIR "/quillory-service-double"), {"--port", "0", "--key", key});
        if (!process.waitForStarted(10000))
            return {};
        QByteArray out;
        // The line can arrive in pieces, so output is collected until a line end appears. The exit
        // of the program also ends the wait, which saves the full timeout when it fails at once.
        waitUntil([&] {
            out += process.readAllStandardOutput();
            return out.contains('\n') || process.state() == QProcess::NotRunning;
        }, 10000);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)")).match(QString::fromUtf8(out));
        return m.hasMatch() ? QUrl(m.captured(1)) : QUrl();
    }

    QProcess process;
};

TEST_F(ServiceDoubleProgram, HelpNamesItsOptionsAndWhatItServes)
{
    process.start(QStringLiteral(QUILLORY_BINARY_DIR "/quillory-service-double"), {"--help"});
    // The exit code is meaningful and the output complete only once the process has finished.
    ASSERT_TRUE(process.waitForFinished(10000));
    const QString help = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0);
    for (const char* part : {"--port", "--key", "QUILLORY_DOUBLE_KEY", "/v1/tools", "runs", "uploads", "reviews"})
        EXPECT_TRUE(help.contains(QLatin1String(part))) << part << "\n" << help.toStdString();
}

TEST_F(ServiceDoubleProgram, ServesRunsUploadsSourcesAndReviewsForItsKey)
{
    const QUrl base = start(QStringLiteral("jlv_trial"));
    ASSERT_TRUE(base.isValid());
    auto credentials = std::make_unique<DesktopCredentials>(std::make_shared<MemoryVault>());
    awaitTask(credentials->initialize());
    // The clients' callbacks return a reference to this object, so it must be declared before them
    // in order to outlive them.
    const auto it = lookupAppLocalizations(QStringLiteral("it"));
    HttpAgentClient client(AgentServerConfig(base, QStringLiteral("jlv_trial")), *credentials,
        [&]() -> const AppLocalizations& { return *it; });

    AgentRequest request;
    request.sessionId = QStringLiteral("a b/c");
    request.prompt = QStringLiteral("Ciao");
    auto stream = client.run(request);
    QStringList texts;
    bool done = false;
    // Captures nothing, for the same reason as the coroutine in the header test: its state is in
    // the parameters. The stream is passed by value, so the coroutine shares ownership of it while
    // it waits.
    auto read = [](std::shared_ptr<AgentEventStream> s, QStringList* t, bool* d) -> QCoro::Task<void> {
        while (auto e = co_await s->next()) {
            if (const auto* text = std::get_if<AgentTextDelta>(&*e))
                *t << text->text;
            *d = std::holds_alternative<AgentDone>(*e);
        }
    };
    awaitTask(read(stream, &texts, &done));
    // The pieces are joined first, so the test does not depend on how the program splits its text.
    EXPECT_EQ(texts.join(QString()), QStringLiteral("Ricevuto: Ciao"));
    EXPECT_TRUE(done);

    awaitTask(client.submitToolResult(request.sessionId, QStringLiteral("call-1"), Json{{"ok", true}}));
    const std::optional<AttachmentCard> card = awaitTask(client.uploadAttachment(request.sessionId,
        AgentAttachment(QStringLiteral("atto.pdf"), QStringLiteral("application/pdf"), "%PDF-1.4")));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, QStringLiteral("atto.pdf"));
    awaitTask(client.deleteAttachment(request.sessionId, QStringLiteral("atto.pdf")));
    awaitTask(client.deleteCaseFile(request.sessionId));
    // A source that is not there shows as an empty result and not as an exception.
    EXPECT_FALSE(awaitTask(client.readSource(request.sessionId, QStringLiteral("atto.pdf"), 1, true)));
    const DocumentReview review = awaitTask(client.reviewDocument(nullptr, std::nullopt));
    EXPECT_TRUE(review.complete);

    // Another key is refused.
    HttpAgentClient stranger(AgentServerConfig(base, QStringLiteral("jlv_other")), *credentials,
        [&]() -> const AppLocalizations& { return *it; });
    // This client differs from the first only in its key, so the refusal is due to the key. It
    // must surface as an error, unlike a 404, which a deletion takes as success.
    EXPECT_THROW(awaitTask(stranger.deleteCaseFile(QStringLiteral("t1"))), AgentServiceError);
}

} // namespace
