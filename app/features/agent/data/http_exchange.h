#pragma once

#include "features/agent/data/http_client.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QAbstractSocket;

namespace quillory {

// One HTTP/1.1 request on a connection of its own, written and read by us
// rather than by the network layer: the body's framing is checked here, so a
// chunked body that stops without its last, empty chunk is a reply cut
// short, however the connection ended (the network layer can report such a
// body as complete when the close arrives with its last bytes). The
// connection closes after the reply. Interface thread; plain http or TLS.
class HttpExchange {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Listener {
        std::function<void()> sent;                                 // the request is written
        std::function<void(int status, const Headers& headers)> head; // the final reply head
        std::function<void(const QByteArray& bytes)> body;           // body bytes as they arrive
        // The end: none when the body is whole.
        std::function<void(std::optional<HttpError> failure)> ended;
    };

    // The request must have passed the client's checks (scheme, host, headers).
    HttpExchange(const HttpRequest& request, Listener listener);
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Closes the connection; nothing more is reported.
    void abort();

    // The bytes of the request as written (tests).
    static QByteArray requestBytes(const HttpRequest& request);

private:
    enum class Body { none, chunked, length, toClose };
    enum class Chunk { size, data, dataEnd, trailer };

    void onConnected();
    void onReadyRead();
    void onClosed();
    void onSocketError();
    void read();
    bool readHead();
    bool readBody();
    void end(std::optional<HttpError> failure);
    void fail(const QString& message);

    Listener listener_;
    QPointer<QAbstractSocket> socket_;
    QByteArray request_;
    QByteArray in_;
    bool headDone_ = false;
    bool ended_ = false;
    Body body_ = Body::none;
    Chunk chunk_ = Chunk::size;
    qint64 left_ = 0; // bytes of the current chunk or of the announced length
    qint64 announced_ = 0;
};

} // namespace quillory
