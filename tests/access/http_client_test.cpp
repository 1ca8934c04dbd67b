/*
 * Checks the HTTP client against real sockets on this computer: a scripted service, raw servers
 * that send bytes exactly as given, and ports where nothing listens. Most tests send a request
 * through small coroutines that turn the reply, or the error with its phase, into a plain Outcome
 * to compare. Requests travel in one of two ways, through Qt's network layer or on a connection of
 * their own read by the client's own reader, and several tests expect the same behaviour from
 * both. The rest deals with time limits, closing, and how connections are shared between short and
 * long-lived requests.
 */
#include "access_fixture.h"
#include "features/agent/data/http_client.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using namespace quillory;
using namespace quillory::testing;
using namespace std::chrono_literals;

namespace {

// A status of 0 means that no head arrived. When the error is set the body stays empty, even if
// some bytes had come in.
struct Outcome {
    int status = 0;
    QByteArray body;
    std::optional<HttpErrorKind> error;
    std::optional<HttpPhase> phase;
};

// What a reply sent already comes to.
QCoro::Task<Outcome> collect(HttpReply* reply)
{
    Outcome outcome;
    try {
        co_await reply->head();
        // Taken before the body is read, so a reply that breaks off later still reports its
        // status: a body cut short under a 200 gives 200 together with an error.
        outcome.status = reply->status();
        outcome.body = co_await reply->readAll();
    } catch (const HttpError& e) {
        outcome.error = e.kind();
        outcome.phase = e.phase();
    }
    co_return outcome;
}

// The request is taken by value because the coroutine can outlive the caller's temporaries. A
// QCoro task starts running when it is called, so the request has already been sent when fetch()
// returns its task.
QCoro::Task<Outcome> fetch(HttpClient* client, HttpRequest request, HttpLimits limits)
{
    auto reply = client->send(request, limits);
    // The reply is owned by this coroutine's frame and so lives until collect() is done with it.
    co_return co_await collect(reply.get());
}

HttpRequest get(const QUrl& base, const QString& path)
{
    HttpRequest r;
    r.url = base.resolved(QUrl(path));
    return r;
}

// A peer on 127.0.0.1 that answers a TLS hello in plain HTTP.
bool answerInPlainHttp(QTcpServer& server)
{
    if (!server.listen(QHostAddress::LocalHost))
        return false;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server]() {
        QTcpSocket* s = server.nextPendingConnection();
        // Sent on connection, without reading the hello. The client finds text where a TLS record
        // should be, and the handshake fails at once.
        s->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        s->flush();
    });
    return true;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.listen()); }
    Outcome run(const HttpRequest& request, HttpLimits limits = {}, std::chrono::milliseconds connect = 2000ms)
    {
        // A fresh client for every call, so no connection is carried over from an earlier one. The
        // connect limit belongs to the client, the other limits to the single request.
        HttpClient client(connect);
        return awaitTask(fetch(&client, request, limits));
    }
    ServiceDouble service;
};

TEST_F(HttpClientTest, HandsBackEveryStatusWithItsBody)
{
    struct Case {
        int status;
        QByteArray body;
    };
    // An error status is no error to the client: 401 or 503 come back as ordinary replies, and 404
    // shows that an empty body is fine as well.
    const Case cases[] = {{200, "ok"}, {401, "{\"detail\":\"no\"}"}, {403, "denied"}, {404, ""},
                          {426, "upgrade"}, {500, "boom"}, {503, "{}"}};
    for (const auto& c : cases) {
        service.reply("GET", "/x", ScriptedReply::text(c.status, c.body));
        const Outcome o = run(get(service.baseUrl(), "/x"));
        EXPECT_FALSE(o.error) << c.status;
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.body, c.body) << c.status;
    }
}

TEST_F(HttpClientTest, RedirectIsReturnedNotFollowed)
{
    service.reply("GET", "/x", ScriptedReply::redirect(302, "/elsewhere"));
    // The target would answer, so a client that followed the redirect would end with 200 and
    // "followed".
    service.reply("GET", "/elsewhere", ScriptedReply::text(200, "followed"));
    const Outcome o = run(get(service.baseUrl(), "/x"));
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.status, 302);
    EXPECT_TRUE(service.requests("/elsewhere").isEmpty());
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBody)
{
    service.reply("POST", "/echo", ScriptedReply::json(200, Json::object()));
    HttpRequest r = get(service.baseUrl(), "/echo");
    r.method = "POST";
    r.setHeader("X-One", "1");
    r.setHeader("x-one", "2"); // replaces, any case
    r.setHeader("content-type", "application/json; charset=utf-8");
    r.body = "{\"a\":1}";
    ASSERT_FALSE(run(r).error);
    ASSERT_EQ(service.requests().size(), 1);
    const auto& got = service.requests().first();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.header("x-one"), "2");
    EXPECT_EQ(got.body, "{\"a\":1}");
}

TEST_F(HttpClientTest, EachLimitIsToldApartFromTheOthers)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
        HttpLimits limits;
        HttpPhase phase;
    };
    // 0ms switches a time limit off and -1 the size limit, so a row leaves on only what it needs.
    // In "slow body" the pieces come about 100 ms apart, well within the silence limit of 1000 ms,
    // but after 150 ms the total limit ends the reply although it was never silent for long.
    const Case cases[] = {
        {"no head", ScriptedReply::silence(), HttpLimits{150ms, 0ms, 0ms, -1}, HttpPhase::head},
        {"late head", ScriptedReply::text(200, "x").headDelay(2000), HttpLimits{150ms, 0ms, 0ms, -1}, HttpPhase::head},
        {"silent body", ScriptedReply::stream().write("a\n").stall(), HttpLimits{0ms, 150ms, 0ms, -1}, HttpPhase::silence},
        {"slow body", ScriptedReply::stream().write("a").pause(100).write("b").pause(100).write("c").stall(),
         HttpLimits{0ms, 1000ms, 150ms, -1}, HttpPhase::total},
    };
    for (const auto& c : cases) {
        service.reply("GET", "/x", c.reply);
        const Outcome o = run(get(service.baseUrl(), "/x"), c.limits);
        ASSERT_TRUE(o.error) << c.name;
        EXPECT_EQ(*o.error, HttpErrorKind::timeout) << c.name;
        ASSERT_TRUE(o.phase) << c.name;
        EXPECT_EQ(*o.phase, c.phase) << c.name;
    }
}

TEST_F(HttpClientTest, ChunksWithinTheSilenceLimitKeepTheReplyAlive)
{
    service.reply("GET", "/x", ScriptedReply::stream().write("a").pause(80).write("b").pause(80).write("c"));
    const Outcome o = run(get(service.baseUrl(), "/x"), HttpLimits{0ms, 1000ms, 0ms, -1});
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.body, "abc");
}

TEST_F(HttpClientTest, BodyCapCountsEveryByte)
{
    // Exactly 65536 bytes still pass and one more fails. The chunked body announces no length
    // ahead, so there the cap can only work by counting bytes as they arrive.
    const QByteArray atCap(65536, 'a');
    service.reply("GET", "/at", ScriptedReply::text(200, atCap));
    service.reply("GET", "/over", ScriptedReply::text(200, atCap + "b"));
    service.reply("GET", "/over-chunked", ScriptedReply::stream().write(atCap).write("b"));
    const HttpLimits cap{0ms, 0ms, 0ms, 65536};
    EXPECT_EQ(run(get(service.baseUrl(), "/at"), cap).body, atCap);
    EXPECT_EQ(run(get(service.baseUrl(), "/over"), cap).error, HttpErrorKind::tooLarge);
    EXPECT_EQ(run(get(service.baseUrl(), "/over-chunked"), cap).error, HttpErrorKind::tooLarge);
}

TEST_F(HttpClientTest, ConnectionFailuresHaveTheirCategory)
{
    EXPECT_EQ(run(get(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(refusedPort())), "/x")).error,
              HttpErrorKind::refused);

    // 10 bytes arrive where 100 were declared. The reply had begun, so this is a protocol error,
    // while a connection that ends before any reply counts as dropped.
    service.reply("GET", "/cut", ScriptedReply::text(200, "0123456789").declareLength(100).cut());
    EXPECT_EQ(run(get(service.baseUrl(), "/cut")).error, HttpErrorKind::protocol);

    service.reply("GET", "/hangup", ScriptedReply::hangUp());
    EXPECT_EQ(run(get(service.baseUrl(), "/hangup")).error, HttpErrorKind::dropped);
}

TEST_F(HttpClientTest, TlsHandshakeWithAPeerThatIsNotTlsFails)
{
    QTcpServer notTls;
    ASSERT_TRUE(answerInPlainHttp(notTls));
    HttpRequest r;
    r.url = QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(notTls.serverPort()));
    EXPECT_EQ(run(r).error, HttpErrorKind::tls);
}

TEST_F(HttpClientTest, TlsPeerThatNeverAnswersRunsIntoTheConnectLimit)
{
    // The double does not speak TLS: the handshake never completes.
    HttpRequest r;
    r.url = QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(service.port()));
    // The TCP connection itself succeeds, so the phase shows that the TLS handshake still falls
    // under the connect limit.
    const Outcome o = run(r, {}, 200ms);
    EXPECT_EQ(o.error, HttpErrorKind::timeout);
    EXPECT_EQ(o.phase, HttpPhase::connect);
}

TEST_F(HttpClientTest, AbortIsACancellationNotATimeout)
{
    service.reply("GET", "/x", ScriptedReply::stream().write("a\n").stall());
    HttpClient client(2000ms);
    // The lambda captures nothing and gets its values as parameters. It is a temporary that is
    // gone after this statement, so a coroutine that reached into its captures after a wait would
    // read freed memory.
    auto task = [](HttpClient* client, QUrl url) -> QCoro::Task<std::optional<HttpErrorKind>> {
        HttpRequest r;
        r.url = url;
        auto reply = client->send(r, HttpLimits{0ms, 5000ms, 0ms, -1});
        co_await reply->head();
        const auto first = co_await reply->nextChunk();
        // Seeing the first chunk makes sure that the reply is under way when it is aborted.
        if (!first || *first != "a\n")
            co_return HttpErrorKind::other;
        // Runs while the next chunk is awaited, and long before the silence limit of 5000 ms, so
        // the result cannot be a timeout. With the reply as its context, the timer is dropped if
        // the reply goes first.
        QTimer::singleShot(20, reply.get(), [r = reply.get()]() { r->abort(); });
        try {
            co_await reply->nextChunk();
        } catch (const HttpError& e) {
            co_return e.kind();
        }
        co_return std::nullopt;
    }(&client, service.baseUrl().resolved(QUrl("/x")));
    EXPECT_EQ(awaitTask(std::move(task)), HttpErrorKind::cancelled);
}

TEST_F(HttpClientTest, ForcedCloseEndsRequestsUnderWay)
{
    service.reply("GET", "/x", ScriptedReply::silence());
    HttpClient client(2000ms);
    // The service never answers and the request has no limits of its own, so only this close can
    // end it.
    QTimer::singleShot(50, &client, [&client]() { client.close(true); });
    const Outcome o = awaitTask(fetch(&client, get(service.baseUrl(), "/x"), {}));
    EXPECT_EQ(o.error, HttpErrorKind::closed);
    EXPECT_TRUE(waitUntil([this]() { return service.openConnections() == 0; }));
}

TEST_F(HttpClientTest, GentleCloseLetsRequestsUnderWayFinish)
{
    service.reply("GET", "/x", ScriptedReply::text(200, "done").headDelay(100));
    HttpClient client(2000ms);
    // The request is already out when close() is called, because the task runs up to its first
    // wait straight away.
    auto running = fetch(&client, get(service.baseUrl(), "/x"), {});
    client.close(false);
    // A gentle close refuses new requests at once, even while the earlier one is still waiting for
    // its answer.
    EXPECT_EQ(awaitTask(fetch(&client, get(service.baseUrl(), "/x"), {})).error, HttpErrorKind::closed);
    const Outcome o = awaitTask(std::move(running));
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.body, "done");
}

TEST_F(HttpClientTest, RefusesUnsafeRequestsBeforeAnyNetworkUse)
{
    struct Case {
        const char* url;
        QByteArray headerValue;
    };
    const Case cases[] = {
        {"http://10.1.2.3:9/x", "v"},          // plain http off this computer
        {"http://example.com/x", "v"},
        {"ftp://127.0.0.1/x", "v"},
        {"http://127.0.0.1:9/x", "a\r\nInjected: 1"}, // a header value with a line break
    };
    for (const auto& c : cases) {
        HttpRequest r;
        r.url = QUrl(QString::fromLatin1(c.url));
        r.setHeader("X-Value", c.headerValue);
        // Had the client tried to connect to port 9 with nothing listening there, the result would
        // be refused. The protocol error shows that the address and the headers are checked first.
        EXPECT_EQ(run(r).error, HttpErrorKind::protocol) << c.url;
    }
}

// Requests beyond the connections one host gives wait for a free one; their
// connection limit counts only from when their own socket starts connecting.
TEST_F(HttpClientTest, ARequestWaitingForAFreeConnectionDoesNotRunIntoTheConnectLimit)
{
    // The head and the body are separated: the head comes at once, and the body waits for a
    // release, which keeps the connection taken.
    service.reply("GET", "/held", ScriptedReply::stream().waitFor("go").write("held"));
    service.reply("GET", "/x", ScriptedReply::text(200, "x"));
    // Every connection is held by a request past its own connect phase (its
    // head is in). The held requests run under the same limit from when they
    // are sent: one that a busy machine did not see connected in time ran
    // into it and holds nothing, and then the set-up starts over with a
    // longer limit.
    std::unique_ptr<HttpClient> client;
    // Declared after the client, so that the replies are destroyed before the client they came
    // from.
    std::vector<std::unique_ptr<HttpReply>> held;
    std::chrono::milliseconds limit = 150ms;
    // The limit goes 150, 300, 600, 1200, 2400, 4800 ms; the next doubling to 9600 fails the check
    // below and ends the test.
    for (;; limit *= 2) {
        ASSERT_LE(limit, 4800ms) << "the held requests never got past their connect limit";
        // The old replies have to go before their client is replaced in the next line.
        held.clear();
        client = std::make_unique<HttpClient>(limit);
        for (int i = 0; i < HttpClient::kConnectionsPerHost; ++i)
            held.push_back(client->send(get(service.baseUrl(), "/held")));
        bool allHeld = true;
        for (auto& h : held) {
            try {
                awaitTask(h->head());
            } catch (const HttpError&) {
                // The loop goes on after a failure, so each request of this round has been waited
                // for before the next round starts.
                allHeld = false;
            }
        }
        if (allHeld)
            break;
    }

    auto waiting = client->send(get(service.baseUrl(), "/x"));
    // A limit started when the request was sent would come due before this
    // timer, however late the event loop gets to either: timers fire in the
    // order they fall due.
    bool wellPastTheLimit = false;
    // Uses the limit the set-up ended with: if 300 ms was needed, the wait is 900 ms.
    QTimer::singleShot(3 * limit, client.get(), [&] { wellPastTheLimit = true; });
    ASSERT_TRUE(waitUntil([&] { return wellPastTheLimit; }, 60000));
    EXPECT_FALSE(waiting->isFinished());
    // If a held connection had become free, the waiting request would prove nothing.
    for (const auto& h : held)
        ASSERT_FALSE(h->isFinished()) << "a held connection was let go";

    // One release for each held reply.
    for (int i = 0; i < HttpClient::kConnectionsPerHost; ++i)
        service.release("go");
    const Outcome o = awaitTask(collect(waiting.get()));
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.body, "x");
}

// Long-lived replies (run streams) each take a connection of a pool of their
// own: however many are open, a short request is answered at once.
TEST_F(HttpClientTest, LongLivedRepliesNeverHoldTheConnectionsOfShortRequests)
{
    // The first bytes go out at once and the rest waits, so all twelve streams stay open while the
    // short request runs.
    service.reply("GET", "/stream", ScriptedReply::stream().write(" \n").waitFor("end").write("done\n"));
    service.reply("GET", "/x", ScriptedReply::text(200, "x"));
    HttpClient client(1000ms);
    std::vector<std::unique_ptr<HttpReply>> streams;
    for (int i = 0; i < 12; ++i) {
        HttpRequest r = get(service.baseUrl(), "/stream");
        r.longLived = true;
        streams.push_back(client.send(r));
    }
    ASSERT_TRUE(service.waitForRequests(12)) << "every stream reaches the service at once";
    // One pool serves the short requests and is counted from the start; the others hold the
    // streams. The division is exact only if kLongLivedPerPool divides 12, so changing that
    // constant may mean changing the 12 as well.
    EXPECT_EQ(client.poolCount(), 1 + 12 / HttpClient::kLongLivedPerPool);
    // If the streams took up the short requests' connections, this would wait for a release that
    // comes only further down, and run out of time.
    const Outcome shortOne = awaitTask(fetch(&client, get(service.baseUrl(), "/x"), {}), 3000);
    EXPECT_FALSE(shortOne.error);
    EXPECT_EQ(shortOne.body, "x");
    for (int i = 0; i < 12; ++i)
        service.release("end");
    for (auto& s : streams) {
        auto read = [](HttpReply* r) -> QCoro::Task<QByteArray> {
            co_await r->head();
            co_return co_await r->readAll();
        }(s.get());
        EXPECT_EQ(awaitTask(std::move(read)), " \ndone\n");
    }
}

// Whatever arrived before the connection dropped is handed out before the
// failure, and a reply cut short never counts as complete.
TEST_F(HttpClientTest, BytesBeforeADropArriveAndACutReplyNeverCountsAsComplete)
{
    struct Case {
        const char* name;
        QByteArray reply; // sent as it is, then the connection closes
        QByteArray body;  // what the caller gets before the failure
        // Only our own reader can tell: the network layer takes a chunked
        // body cut after a whole chunk for a complete one whenever the close
        // is handled with the last bytes still unread (a race it loses now
        // and then), which is why a run's event stream is read by us.
        bool ownReaderOnly = false;
    };
    const QByteArray gzipped = QByteArray::fromBase64("H4sIAAAAAAAAA8tIzcnJBwCGphA2BQAAAA==");
    // In "length" 16 bytes arrive of the 100 declared. In "chunked" the size f is 15, just the
    // length of the JSON text, so the chunk is whole, but the closing chunk of size 0 never comes.
    // In "compressed" no byte may be handed out before the failure.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"type\":\"done\"}\n", "{\"type\":\"done\"}\n"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nf\r\n{\"type\":\"done\"}\r\n",
         "{\"type\":\"done\"}", true},
        {"compressed", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 100\r\n\r\n" + gzipped, ""},
    };
    // Both readers: the network layer's, and ours on a connection of its own.
    for (const bool own : {false, true})
    for (const Case& c : cases) {
        if (c.ownReaderOnly && !own)
            continue;
        SCOPED_TRACE(own ? "own connection" : "network layer");
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QByteArray asked;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&]() {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &c, &asked]() {
                asked += s->readAll();
                s->write(c.reply);
                s->flush();
                s->disconnectFromHost();
            });
        });
        HttpClient client(2000ms);
        HttpRequest request = get(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())), "/x");
        request.ownConnection = own;
        auto reply = client.send(request);
        auto head = [](HttpReply* r) -> QCoro::Task<std::optional<HttpErrorKind>> {
            try {
                co_await r->head();
            } catch (const HttpError& e) {
                co_return e.kind();
            }
            co_return std::nullopt;
        }(reply.get());
        // A reply cut this early may fail while its head is awaited. That is accepted only for a
        // row that expects no body bytes.
        if (const auto failed = awaitTask(std::move(head))) {
            EXPECT_TRUE(c.body.isEmpty()) << c.name;
            EXPECT_EQ(*failed, HttpErrorKind::protocol) << c.name;
            continue;
        }
        // Everything has arrived, and the connection is gone, before the
        // first chunk is asked for.
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); })) << c.name;
        auto read = [](HttpReply* r) -> QCoro::Task<std::pair<QByteArray, std::optional<HttpErrorKind>>> {
            // Kept outside the try block, so the bytes received before the failure are still
            // returned with it.
            QByteArray got;
            try {
                // A chunk without a value marks the proper end of the body; a reply that was cut
                // must throw instead.
                while (auto chunk = co_await r->nextChunk())
                    got += *chunk;
            } catch (const HttpError& e) {
                co_return std::pair{got, std::optional(e.kind())};
            }
            co_return std::pair{got, std::optional<HttpErrorKind>()};
        }(reply.get());
        const auto [body, error] = awaitTask(std::move(read));
        EXPECT_EQ(body, c.body) << c.name;
        EXPECT_EQ(error, HttpErrorKind::protocol) << c.name;
        // The request has to ask for an unencoded reply in both ways of sending.
        EXPECT_TRUE(asked.toLower().contains("accept-encoding: identity")) << c.name;
    }
}

// A peer that answers the first request it reads with bytes given as they
// are, a few at a time when asked, and then closes or keeps the connection.
class RawHttpPeer {
public:
    RawHttpPeer(QByteArray reply, bool close, int piece = 0) : reply_(std::move(reply)), close_(close), piece_(piece)
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this]() {
            QTcpSocket* s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s]() {
                asked_ += s->readAll();
                // The request can arrive in several reads, so it is collected until the blank line
                // and the declared number of body bytes are in.
                const qsizetype end = asked_.indexOf("\r\n\r\n");
                const qsizetype at = asked_.toLower().indexOf("content-length: ");
                // The header's name, colon and space take 16 characters, and the number runs from
                // there to the next carriage return. For "Content-Length: 7" that is one
                // character, giving 7, the size of the body {"a":1}. Without the header the length
                // is 0.
                const qint64 length = at < 0 ? 0 : asked_.mid(at + 16, asked_.indexOf('\r', at) - at - 16).toLongLong();
                // Waits for the 4 bytes of the blank line and the whole body, and answers only
                // once, however many reads follow.
                if (end < 0 || asked_.size() < end + 4 + length || answered_)
                    return;
                answered_ = true;
                writeFrom(s, 0);
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(server_.serverPort())); }
    const QByteArray& asked() const { return asked_; }

private:
    void writeFrom(QTcpSocket* s, qsizetype at)
    {
        // With a piece of 3 the writes start at 0, 3, 6 and so on, a millisecond apart, so that
        // sizes and line ends can be split between reads. With 0 the whole reply goes at once. An
        // empty reply writes nothing and goes straight on to the close.
        const qsizetype n = piece_ > 0 ? piece_ : reply_.size();
        s->write(reply_.mid(at, n));
        s->flush();
        if (at + n < reply_.size()) {
            // The socket is the timer's context, so no more pieces are written once it has been
            // destroyed.
            QTimer::singleShot(1, s, [this, s, at, n]() { writeFrom(s, at + n); });
            return;
        }
        // disconnectFromHost() still sends what is waiting to be written before it closes.
        if (close_)
            s->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray reply_;
    bool close_;
    int piece_;
    QByteArray asked_;
    bool answered_ = false;
};

TEST_F(HttpClientTest, AReplyReadOffItsOwnConnectionEndsWhereItsFramingSays)
{
    struct Case {
        const char* name;
        QByteArray reply;
        bool close; // the peer closes after writing it
        int piece;  // written this many bytes at a time (0: at once)
        int status;
        QByteArray body;
        std::optional<HttpErrorKind> error;
    };
    const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A size with an extension, which has to be skipped, then 6 for " world" with its leading
    // space, then the closing chunk followed by a trailer that must not end up in the body.
    const QByteArray twoChunks = "5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nX-Trailer: t\r\n\r\n";
    // The end of a body comes from its chunks, from its length or, with neither, from the close.
    // Once the chunk of size 0 is in, a missing blank line does no harm, but without that chunk
    // the reply is cut short, even right after a whole one. In "closed within a chunk" the size a
    // means 10 and only 5 bytes come. The status stays 0 where no valid head was read.
    const Case cases[] = {
        {"chunked, the connection kept open after the last chunk", chunkedHead + twoChunks, false, 0, 200,
         "hello world", std::nullopt},
        {"chunked, a few bytes at a time", chunkedHead + twoChunks, true, 3, 200, "hello world", std::nullopt},
        {"chunked, closed after the last chunk before its blank line", chunkedHead + "5\r\nhello\r\n0\r\n", true, 0,
         200, "hello", std::nullopt},
        {"chunked, closed right after a whole chunk", chunkedHead + "5\r\nhello\r\n", true, 0, 200, "hello",
         HttpErrorKind::protocol},
        {"chunked, closed within a chunk", chunkedHead + "a\r\nhello", true, 0, 200, "hello", HttpErrorKind::protocol},
        {"chunked, a size that is not hexadecimal", chunkedHead + "5x\r\nhello\r\n0\r\n\r\n", false, 0, 200, "",
         HttpErrorKind::protocol},
        {"a length, kept open", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, 0, 200, "hello",
         std::nullopt},
        {"a length, closed short", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", true, 0, 200, "hello",
         HttpErrorKind::protocol},
        {"neither, read to the close", "HTTP/1.0 503 Busy\r\n\r\nbusy", true, 0, 503, "busy", std::nullopt},
        {"an interim reply first, bare line feeds",
         "HTTP/1.1 100 Continue\n\nHTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, 0, 200, "ok", std::nullopt},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", true, 0, 0, "", HttpErrorKind::protocol},
        {"closed before any reply", "", true, 0, 0, "", HttpErrorKind::dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpPeer peer(c.reply, c.close, c.piece);
        HttpRequest request;
        request.method = "POST";
        request.url = peer.url();
        request.body = "{\"a\":1}";
        request.setHeader("Content-Type", "application/json");
        request.ownConnection = true;
        HttpClient client(2000ms);
        // In the rows that keep the connection open, the reader must stop where the framing says;
        // one that waited for the close would not finish in time.
        const Outcome o = awaitTask(fetch(&client, request, {}), 3000);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.error, c.error);
        // After an error collect() hands back no body, so the bodies in the failing rows are not
        // compared.
        if (c.status != 0 && !c.error) {
            EXPECT_EQ(o.body, c.body);
        }
    }
}

TEST_F(HttpClientTest, ARequestOnItsOwnConnectionCarriesItsHeadersAndBodyAndAsksForNoEncoding)
{
    service.reply("POST", "/runs", ScriptedReply::stream().write("a\n").write("b\n"));
    HttpRequest request;
    request.method = "POST";
    // The escaped space has to reach the service as it is written here, neither decoded nor
    // escaped a second time.
    request.url = service.baseUrl().resolved(QUrl(QStringLiteral("/runs?x=1%202")));
    // The è takes two bytes in UTF-8, so a length counted in characters would cut the body short.
    request.body = "{\"prompt\":\"è\"}";
    request.setHeader("Content-Type", "application/json; charset=utf-8");
    request.setHeader("Authorization", "Bearer k");
    request.setHeader("Connection", "keep-alive"); // the framing is the client's own
    request.ownConnection = true;
    HttpClient client(2000ms);
    const Outcome o = awaitTask(fetch(&client, request, {}));
    EXPECT_FALSE(o.error);
    EXPECT_EQ(o.body, "a\nb\n");
    ASSERT_EQ(service.requests().size(), 1);
    const RecordedRequest& sent = service.requests().first();
    EXPECT_EQ(sent.target, "/runs?x=1%202");
    EXPECT_EQ(sent.body, request.body);
    EXPECT_EQ(sent.header("authorization"), "Bearer k");
    EXPECT_EQ(sent.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(sent.header("accept-encoding"), "identity");
    EXPECT_EQ(sent.header("connection"), "close");
    // The port belongs in the Host header because it is not the default one for http.
    EXPECT_EQ(sent.header("host"), QStringLiteral("127.0.0.1:%1").arg(service.port()).toUtf8());
    EXPECT_TRUE(waitUntil([&] { return service.openConnections() == 0; })) << "the connection ends with the reply";
}

TEST_F(HttpClientTest, ARequestOnItsOwnConnectionKeepsTheLimitsAndTheClose)
{
    service.reply("GET", "/quiet", ScriptedReply::stream().write("a\n").stall());
    HttpClient client(2000ms);
    HttpRequest request = get(service.baseUrl(), "/quiet");
    request.ownConnection = true;
    HttpLimits limits;
    // The other limits keep their defaults, so the phase can only come from this one.
    limits.silence = 150ms;
    const Outcome silent = awaitTask(fetch(&client, request, limits));
    EXPECT_EQ(silent.error, HttpErrorKind::timeout);
    EXPECT_EQ(silent.phase, HttpPhase::silence);

    // A forced close ends it as closed, and its connection with it.
    auto reply = client.send(request);
    awaitTask(reply->head());
    client.close(true);
    EXPECT_THROW(awaitTask(reply->readAll()), HttpError);
    EXPECT_TRUE(waitUntil([&] { return service.openConnections() == 0; }));

    // A reply dropped while its body still comes ends its connection, and
    // the bytes that come after are nobody's.
    service.reply("GET", "/endless", ScriptedReply::stream().write("a\n").waitFor("never", 5));
    // A new client is needed, because the one above has been closed and accepts no more requests.
    HttpClient dropping(2000ms);
    HttpRequest endless = get(service.baseUrl(), "/endless");
    endless.ownConnection = true;
    auto dropped = dropping.send(endless);
    awaitTask(dropped->head());
    // Destroying the reply is the only thing that happens here: the client stays open, and yet the
    // connection has to end.
    dropped.reset();
    EXPECT_TRUE(waitUntil([&] { return service.openConnections() == 0; }));

    HttpClient refusing(2000ms);
    HttpRequest nowhere = get(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(refusedPort())), "/x");
    nowhere.ownConnection = true;
    EXPECT_EQ(awaitTask(fetch(&refusing, nowhere, {})).error, HttpErrorKind::refused);
}

// The same two peers as in the tests above, now on a connection of the request's own. Callers
// should not have to care which way a request went, so kind and phase must match.
TEST_F(HttpClientTest, ARequestOnItsOwnConnectionOverTlsFailsAsTheNetworkLayersDo)
{
    QTcpServer notTls;
    ASSERT_TRUE(answerInPlainHttp(notTls));
    HttpRequest plainPeer;
    plainPeer.url = QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(notTls.serverPort()));
    plainPeer.ownConnection = true;
    EXPECT_EQ(run(plainPeer).error, HttpErrorKind::tls);

    // The double does not speak TLS: the handshake never completes.
    HttpRequest silentPeer;
    silentPeer.url = QUrl(QStringLiteral("https://127.0.0.1:%1/x").arg(service.port()));
    silentPeer.ownConnection = true;
    const Outcome o = run(silentPeer, {}, 200ms);
    EXPECT_EQ(o.error, HttpErrorKind::timeout);
    EXPECT_EQ(o.phase, HttpPhase::connect);
}

TEST(HttpClientLoopback, KnowsTheLoopbackHosts)
{
    // The whole 127 range counts, and capitals do not matter, but a name that merely begins with
    // localhost does not. This is wider than the rule for the server file, which turns down http
    // on 127.0.0.2.
    const std::pair<const char*, bool> cases[] = {
        {"localhost", true}, {"LOCALHOST", true}, {"127.0.0.1", true}, {"127.8.9.10", true}, {"::1", true},
        {"128.0.0.1", false}, {"10.0.0.1", false}, {"localhost.example", false}, {"::2", false}, {"", false},
    };
    for (const auto& [host, loopback] : cases)
        EXPECT_EQ(HttpClient::isLoopbackHost(QString::fromLatin1(host)), loopback) << host;
}

} // namespace
