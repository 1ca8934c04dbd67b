#include "features/agent/data/http_agent_client.h"

#include "core/platform/debug_output.h"
#include "core/platform/file_system_exception.h"
#include "features/access/desktop_credentials.h"
#include "features/agent/data/http_client.h"
#include "features/agent/data/service_request.h"
#include "features/agent/domain/agent_run_stream.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace quillory {

namespace {
// About one millisecond of parsing on this machine.
constexpr qsizetype kFeedSliceBytes = 32 * 1024;
} // namespace

struct HttpAgentClient::Core {
    AgentServerConfig config;
    QPointer<DesktopCredentials> credentials;
    L10nSource l10n;
    AgentClientLimits limits;
    std::unique_ptr<HttpClient> http;
    Completer<> reviewQueue; // the last review asked for; at first already done
    int inFlight = 0;
    bool closed = false;

    Core(AgentServerConfig c, DesktopCredentials& creds, L10nSource l, AgentClientLimits lim)
        : config(std::move(c))
        , credentials(&creds)
        , l10n(std::move(l))
        , limits(lim)
        , http(std::make_unique<HttpClient>(lim.connect))
    {
        reviewQueue.complete();
    }

    const AccessTexts& accessTexts() const
    {
        return AccessTexts::of(l10n());
    }

    QUrl endpoint(const QString& path) const { return serviceEndpoint(config.baseUri(), path); }

    void authorize(HttpRequest& request) const
    {
        if (credentials) {
            authorizeServiceRequest(request, config.key(), *credentials);
        } else {
            // The credentials object is gone (tests, shutdown): the key and
            // protocol still go with the request.
            request.setHeader("authorization", "Bearer " + config.key().toUtf8());
            request.setHeader("X-Protocol-Version", "1");
        }
    }

    HttpRequest post(const QString& path, const Json& body, bool sourceLinks = false) const
    {
        HttpRequest request;
        request.method = "POST";
        request.url = endpoint(path);
        authorize(request);
        request.setHeader("content-type", "application/json; charset=utf-8");
        if (sourceLinks)
            request.setHeader("X-Source-Links-Version", "1");
        request.body = json::dumpBytes(body);
        return request;
    }

    HttpRequest withoutBody(const QByteArray& method, const QUrl& url) const
    {
        HttpRequest request;
        request.method = method;
        request.url = url;
        authorize(request);
        return request;
    }

    void runOver()
    {
        if (--inFlight == 0 && closed)
            http->close(false);
    }
};

namespace {

using CorePtr = std::shared_ptr<HttpAgentClient::Core>;

QString sessionPath(const QString& sessionId, const QString& tail)
{
    return QStringLiteral("/v1/sessions/") + encodeUriComponent(sessionId) + tail;
}

// Form encoding of one query value: a space is "+".
QString formEncode(const QString& text)
{
    QByteArray encoded = QUrl::toPercentEncoding(text, " ");
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}

// Counts a run or review in flight for as long as it lives.
struct InFlight {
    CorePtr core;
    explicit InFlight(CorePtr c)
        : core(std::move(c))
    {
        ++core->inFlight;
    }
    ~InFlight() { core->runOver(); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

// Sends, waits for the head and reads the whole body as UTF-8 text; a status
// other than 200 and those in `also` fails with the service's detail.
struct Answer {
    int status;
    QString body;
};

Task<Answer> answer(CorePtr core, HttpRequest request, QList<int> also = {}, HttpLimits limits = {})
{
    std::unique_ptr<HttpReply> reply = core->http->send(request, limits);
    co_await reply->head();
    const QByteArray bytes = co_await reply->readAll();
    const int status = reply->status();
    const QString text = decodeUtf8Body(bytes);
    if (status != 200 && !also.contains(status))
        throw AgentServiceError(serverDetail(core->accessTexts(), text, status), status);
    co_return Answer{status, text};
}

// The body within a time limit that starts once the head is in.
Task<QByteArray> readAllWithin(HttpReply* reply, std::chrono::milliseconds limit)
{
    bool expired = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&expired, reply] {
        expired = true;
        reply->abort();
    });
    if (limit.count() > 0)
        timer.start(limit);
    try {
        co_return co_await reply->readAll();
    } catch (const HttpError&) {
        if (expired)
            throw HttpError(HttpErrorKind::timeout, QStringLiteral("time limit passed: reading the reply"), 0,
                HttpPhase::total);
        throw;
    }
}

struct Fetched {
    int status;
    QByteArray body;
};

Task<Fetched> fetchWithin(CorePtr core, HttpRequest request, std::chrono::milliseconds head, std::chrono::milliseconds body)
{
    HttpLimits limits;
    limits.head = head;
    std::unique_ptr<HttpReply> reply = core->http->send(request, limits);
    co_await reply->head();
    QByteArray bytes = co_await readAllWithin(reply.get(), body);
    co_return Fetched{reply->status(), std::move(bytes)};
}

bool isProgramFault(const std::exception_ptr& error) { return isProgramError(error); }

AgentStreamTexts streamTexts(const HttpAgentClient::L10nSource& l10n)
{
    return AgentStreamTexts{
        [l10n](const QString& reason) { return l10n().streamBroken(reason); },
        [l10n] { return l10n().streamSilent(); },
        [l10n] { return l10n().streamEnded(); },
        [l10n] { return l10n().serverUnknownError(); },
        [l10n] { return l10n().streamCutShort(); },
        [l10n] { return l10n().streamUnreadable(); },
        [l10n] { return l10n().streamClosedByService(); },
    };
}

// What the user is told when reading a run's body fails: a connection the
// service dropped, or else a body cut before its end.
StreamBreak breakOf(const HttpError& error)
{
    const HttpErrorKind kind = error.kind();
    return kind == HttpErrorKind::socket || kind == HttpErrorKind::dropped ? StreamBreak::closedByService
                                                                           : StreamBreak::cutShort;
}

void failRun(AgentEventStream::Sink& sink, const QString& message)
{
    sink.add(AgentFailure{message});
    sink.end();
}

// Posts a run. A run's stream stays open for minutes: it must not hold a
// connection that tool results and uploads need. Its body is read off that
// connection by us: the end of the body tells a finished run from a broken one.
std::unique_ptr<HttpReply> sendRun(const CorePtr& core, const AgentRequest& request)
{
    HttpRequest post = core->post(QStringLiteral("/v1/agent/runs"), request.toJson(), true);
    post.longLived = true;
    post.ownConnection = true;
    return core->http->send(post,
        HttpLimits{std::chrono::milliseconds(0), core->limits.runSilence, std::chrono::milliseconds(0), -1});
}

// A run whose head never came. The service took the run and hung up without
// a word: not a connection that could not be made.
void failBeforeHead(const CorePtr& core, const AgentRequest& request, const QUrl& base, AgentEventStream::Sink& sink,
                    const std::exception& e)
{
    const auto* http = dynamic_cast<const HttpError*>(&e);
    if (http && http->kind() == HttpErrorKind::dropped) {
        debugLine(QStringLiteral("agent run ") + request.sessionId + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        failRun(sink, core->l10n().streamBroken(core->l10n().streamClosedByService()));
    } else {
        failRun(sink, connectionProblem(core->accessTexts(), e, base));
    }
}

// Reads a run's body into its events until the stream closes, the reading
// fails or the run is cancelled. The caller owns the reply and awaits this.
Task<> readRunEvents(HttpReply* reply, std::shared_ptr<AgentEventStream::Sink> sink, AgentRunStream* stream)
{
    auto deliver = [&](std::vector<AgentEvent> events) {
        for (AgentEvent& e : events)
            sink->add(std::move(e));
    };
    while (!stream->closed() && !sink->isCancelled()) {
        std::optional<QByteArray> chunk;
        try {
            chunk = co_await reply->nextChunk();
        } catch (const HttpError& e) {
            if (sink->isCancelled())
                break;
            if (e.kind() == HttpErrorKind::timeout && e.phase() == HttpPhase::silence)
                deliver(stream->silent());
            else
                deliver(stream->readFailed(breakOf(e), QString::fromUtf8(e.what())));
            break;
        }
        if (!chunk) {
            deliver(stream->finish());
            break;
        }
        // A chunk can hold hundreds of kilobytes when the interface thread
        // was busy; reading it in slices gives the event loop its turns.
        const QByteArray bytes = std::move(*chunk);
        for (qsizetype at = 0; at < bytes.size() && !sink->isCancelled() && !stream->closed(); at += kFeedSliceBytes) {
            if (at > 0) {
                Task<> yielding = yieldToEventLoop();
                co_await std::move(yielding);
                if (sink->isCancelled())
                    break;
            }
            deliver(stream->feed(QByteArrayView(bytes).sliced(at, std::min(kFeedSliceBytes, bytes.size() - at))));
        }
    }
}

// One run, from posting the request to the end of its body.
Task<> runBody(CorePtr core, AgentRequest request, std::shared_ptr<AgentEventStream::Sink> sink)
{
    InFlight counted(core);
    const QUrl base = core->config.baseUri();
    std::unique_ptr<HttpReply> reply;
    try {
        reply = sendRun(core, request);
    } catch (const std::exception& e) {
        failRun(*sink, connectionProblem(core->accessTexts(), e, base));
        co_return;
    }
    HttpReply* open = reply.get();
    sink->setOnCancel([open] { open->abort(); });
    // The sink never keeps a pointer to the reply past this frame.
    struct Detach {
        std::shared_ptr<AgentEventStream::Sink> sink;
        ~Detach() { sink->setOnCancel(nullptr); }
    } detach{sink};
    if (sink->isCancelled()) {
        reply->abort();
        co_return;
    }

    try {
        co_await reply->head();
        if (reply->status() != 200) {
            const QByteArray bytes = co_await reply->readAll();
            failRun(*sink, serverDetail(core->accessTexts(), decodeUtf8Body(bytes), reply->status()));
            co_return;
        }
    } catch (const std::exception& e) {
        if (!sink->isCancelled())
            failBeforeHead(core, request, base, *sink, e);
        co_return;
    }

    AgentRunStream stream(streamTexts(core->l10n));
    Task<> reading = readRunEvents(reply.get(), sink, &stream);
    co_await std::move(reading);
    if (!stream.failureDetail().isEmpty())
        debugLine(QStringLiteral("agent run ") + request.sessionId + QStringLiteral(": ") + stream.failureDetail());
    // A broken line stops the reading: the rest of the body is not wanted.
    if (!reply->isFinished())
        reply->abort();
    sink->end();
}

Task<> doSubmitToolResult(CorePtr core, QString sessionId, QString callId, Json result)
{
    Json body = Json::object();
    body["callId"] = json::toStd(callId);
    body["result"] = std::move(result);
    co_await answer(core,
        core->post(QStringLiteral("/v1/agent/runs/") + encodeUriComponent(sessionId) + QStringLiteral("/tool-results"), body));
}

const QString kTooLarge = QStringLiteral("Il file supera il limite consentito.");

Task<std::optional<AttachmentCard>> doUpload(CorePtr core, QString sessionId, AgentAttachment attachment)
{
    QByteArray bytes = attachment.bytes();
    if (const auto& path = attachment.path()) {
        if (QFileInfo(*path).size() > kMaxUploadBytes)
            throw FileSystemException(QString(), kTooLarge);
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemException(*path, file.errorString());
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw FileSystemException(*path, file.errorString());
    }
    if (bytes.size() > kMaxUploadBytes)
        throw FileSystemException(QString(), kTooLarge);
    Json body = Json::object();
    body["name"] = json::toStd(attachment.name());
    body["mimeType"] = json::toStd(attachment.mimeType());
    body["data"] = bytes.toBase64().toStdString();
    bytes.clear();
    const Answer reply = co_await answer(core, core->post(sessionPath(sessionId, QStringLiteral("/attachments")), body));
    co_return AttachmentCard::fromJson(json::parse(reply.body.toUtf8()));
}

Task<> doDelete(CorePtr core, QString path)
{
    // A case file or attachment the service no longer has counts as deleted.
    const QList<int> alsoFine{404};
    co_await answer(core, core->withoutBody("DELETE", core->endpoint(path)), alsoFine);
}

Task<std::optional<SourceDocument>> doReadSource(CorePtr core, QString sessionId, QString name, int page, bool withFile)
{
    QUrl url = core->endpoint(sessionPath(sessionId, QStringLiteral("/source")));
    url.setQuery(QStringLiteral("name=") + formEncode(name) + QStringLiteral("&page=") + QString::number(page),
        QUrl::StrictMode);
    const Fetched first = co_await fetchWithin(core, core->withoutBody("GET", url), core->limits.sourceHead, core->limits.sourceBody);
    if (first.status == 404)
        co_return std::nullopt;
    const QString text = decodeUtf8Body(first.body);
    if (first.status != 200)
        throw AgentServiceError(serverDetail(core->accessTexts(), text, first.status), first.status);
    const Json reply = json::parse(first.body);
    std::optional<QByteArray> file;
    if (withFile && SourceDocument::hasOriginal(reply)) {
        QUrl fileUrl = core->endpoint(sessionPath(sessionId, QStringLiteral("/source/file")));
        fileUrl.setQuery(QStringLiteral("name=") + formEncode(name), QUrl::StrictMode);
        try {
            const Fetched original = co_await fetchWithin(
                core, core->withoutBody("GET", fileUrl), core->limits.sourceHead, core->limits.sourceBody);
            if (original.status == 200)
                file = original.body;
        } catch (...) {
            // Without the original the text still serves; only a program
            // error is worth stopping for.
            if (isProgramFault(std::current_exception()))
                throw;
        }
    }
    co_return SourceDocument::fromReply(reply, std::move(file));
}

Task<DocumentReview> doReview(CorePtr core, DocumentPtr document, std::optional<QByteArray> pdf)
{
    // One review at a time, in the order asked: wait for the one before.
    // Only its future is kept, not a copy of its completer: were the review
    // before dropped unfinished, its completer's end cancels this wait
    // instead of leaving this review suspended for good.
    Task<> previous = core->reviewQueue.future();
    Completer<> mine;
    core->reviewQueue = mine;
    struct Release {
        Completer<> done;
        // The next review starts on a fresh turn of the event loop, not
        // inside this one's unwinding.
        ~Release()
        {
            Completer<> c = done;
            QTimer::singleShot(0, QCoreApplication::instance(), [c] { c.complete(); });
        }
    } release{mine};
    try {
        co_await std::move(previous);
    } catch (const Cancelled&) {
        // The previous review's completer was dropped: nothing to wait for.
    }

    InFlight counted(core);
    Json body = Json::object();
    body["document"] = document ? document->toJson() : Json(nullptr);
    if (pdf)
        body["pdf"] = pdf->toBase64().toStdString();
    HttpLimits limits;
    limits.total = core->limits.reviewTotal;
    const QList<int> onlyOk;
    const Answer reply = co_await answer(core, core->post(QStringLiteral("/v1/documents/review"), body), onlyOk, limits);
    const Json decoded = json::parse(reply.body.toUtf8());
    co_return DocumentReview::fromJson(decoded);
}

} // namespace

QString encodeUriComponent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

HttpAgentClient::HttpAgentClient(
    AgentServerConfig config, DesktopCredentials& credentials, L10nSource l10n, AgentClientLimits limits)
    : m_core(std::make_shared<Core>(std::move(config), credentials, std::move(l10n), limits))
{
}

HttpAgentClient::~HttpAgentClient() = default;

std::shared_ptr<AgentEventStream> HttpAgentClient::run(AgentRequest request)
{
    CorePtr core = m_core;
    return std::make_shared<AgentEventStream>([core, request = std::move(request)](std::shared_ptr<AgentEventStream::Sink> sink) {
        spawn(runBody(core, request, sink), [sink](std::exception_ptr error) {
            qWarning("Quillory: a run ended unexpectedly: %s", qPrintable(errorText(error)));
            sink->end();
        });
    });
}

Task<> HttpAgentClient::submitToolResult(QString sessionId, QString callId, Json result)
{
    return doSubmitToolResult(m_core, std::move(sessionId), std::move(callId), std::move(result));
}

Task<std::optional<AttachmentCard>> HttpAgentClient::uploadAttachment(QString sessionId, AgentAttachment attachment)
{
    return doUpload(m_core, std::move(sessionId), std::move(attachment));
}

Task<> HttpAgentClient::deleteAttachment(QString sessionId, QString serverName)
{
    return doDelete(m_core, sessionPath(sessionId, QStringLiteral("/attachments/") + encodeUriComponent(serverName)));
}

Task<> HttpAgentClient::deleteCaseFile(QString sessionId)
{
    return doDelete(m_core, sessionPath(sessionId, QStringLiteral("/attachments")));
}

Task<std::optional<SourceDocument>> HttpAgentClient::readSource(QString sessionId, QString name, int page, bool withFile)
{
    return doReadSource(m_core, std::move(sessionId), std::move(name), page, withFile);
}

Task<DocumentReview> HttpAgentClient::reviewDocument(DocumentPtr document, std::optional<QByteArray> pdf)
{
    return doReview(m_core, std::move(document), std::move(pdf));
}

void HttpAgentClient::close()
{
    m_core->closed = true;
    if (m_core->inFlight == 0)
        m_core->http->close(false);
}

void HttpAgentClient::abort()
{
    m_core->closed = true;
    m_core->http->close(true);
}

const AgentServerConfig& HttpAgentClient::config() const { return m_core->config; }
int HttpAgentClient::inFlight() const { return m_core->inFlight; }
bool HttpAgentClient::isHttpClosed() const { return m_core->http->isClosed(); }

} // namespace quillory
