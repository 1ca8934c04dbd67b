#pragma once
// The transport under method channels: named channels carrying bytes between
// the runner (host side) and the application library (app side).
//
// Everything is asynchronous: a message is handed to the other side's handler
// on a later turn of the event loop, and its reply reaches the sender's
// callback on a later turn again. Handlers run on the event-loop thread of the
// messenger; a reply may be given from any thread (it is posted back).

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace quillory::engine {

// Answers one incoming message. Copies share one answer: the first call sends
// the reply, later calls are ignored. When the last copy goes away unanswered,
// an empty reply (for method channels: "not implemented") is sent so that the
// sender never waits forever.
class BinaryReply {
public:
    using Deliver = std::function<void(const QByteArray& reply)>;

    BinaryReply() = default;
    explicit BinaryReply(Deliver deliver);

    void operator()(const QByteArray& reply) const;
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

using BinaryHandler = std::function<void(const QByteArray& message, const BinaryReply& reply)>;
using BinaryReplyCallback = std::function<void(const QByteArray& reply)>;

class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // Sends a message to the other side's handler of the channel. Without a
    // handler there, the reply is empty. The callback may be empty when no
    // reply is wanted.
    virtual void send(const QString& channel, const QByteArray& message, BinaryReplyCallback onReply = {}) = 0;

    // Sets (or, with an empty handler, removes) this side's handler of a
    // channel. Call on the event-loop thread.
    virtual void setHandler(const QString& channel, BinaryHandler handler) = 0;
};

// Two connected messengers in one process: what one side sends reaches the
// other side's handlers. The engine keeps one pair; tests make their own.
// Both ends must be used from the thread that made the pair. After the pair
// is destroyed nothing more is delivered (pending replies are dropped), and
// the ends that callers still hold ignore sends.
class LocalMessengerPair {
public:
    LocalMessengerPair();
    ~LocalMessengerPair();
    LocalMessengerPair(const LocalMessengerPair&) = delete;
    LocalMessengerPair& operator=(const LocalMessengerPair&) = delete;

    // The runner's end.
    std::shared_ptr<BinaryMessenger> host() const;
    // The application's end.
    std::shared_ptr<BinaryMessenger> app() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillory::engine
