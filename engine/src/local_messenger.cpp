/*
 * Connects two in-process messengers so that bytes sent from one end reach the handler set on the
 * other. Each end holds its own handlers, and both share a Link whose QObject receives the queued
 * calls. A send is queued on that object, looks up the peer's handler when it runs, and hands it a
 * BinaryReply that queues the answer back the same way. BinaryReply lets one answer through and
 * sends an empty one if nobody answers.
 */
#include "engine/binary_messenger.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QDebug>

#include <atomic>

namespace quillory::engine {

// ---- BinaryReply ----

struct BinaryReply::State {
    Deliver deliver;
    // Atomic, so if two threads answer at once, exactly one sees false from the exchange and
    // delivers.
    std::atomic<bool> done{false};

    // Runs when the last copy of the reply goes away. A handler that drops its reply unanswered
    // thus still produces an empty message, which MethodCodec::decodeReply reads as not
    // implemented.
    ~State()
    {
        if (!done.exchange(true) && deliver)
            deliver(QByteArray());
    }
};

BinaryReply::BinaryReply(Deliver deliver) : state_(std::make_shared<State>())
{
    state_->deliver = std::move(deliver);
}

void BinaryReply::operator()(const QByteArray& reply) const
{
    // The state is null after the reply has been moved from.
    if (!state_)
        return;
    if (state_->done.exchange(true)) {
        qWarning("engine: a channel message was answered twice; the second answer is dropped");
        return;
    }
    if (state_->deliver)
        state_->deliver(reply);
}

bool BinaryReply::answered() const { return state_ && state_->done.load(); }

// ---- LocalMessengerPair ----

namespace {

class End;

// What both ends share: the object that queued deliveries run on, so that
// nothing is delivered once the pair is gone.
struct Link {
    QObject context;
    // Raw pointers indexed by side, host 0 and app 1; the pair clears them before it releases the
    // ends.
    End* ends[2] = {nullptr, nullptr};
};

class End final : public BinaryMessenger {
public:
    End(std::weak_ptr<Link> link, int side) : link_(std::move(link)), side_(side) {}

    void send(const QString& channel, const QByteArray& message, BinaryReplyCallback onReply) override
    {
        std::shared_ptr<Link> link = link_.lock();
        if (!link)
            return;
        QPointer<QObject> context(&link->context);
        const int peer = 1 - side_;
        std::weak_ptr<Link> weak = link_;
        // The lambda captures values and a weak link, never this, so it can run after the sending
        // end is gone. A strong link would let a waiting delivery keep the context alive beyond
        // the pair.
        QMetaObject::invokeMethod(
            &link->context,
            [weak, peer, channel, message, onReply, context]() {
                std::shared_ptr<Link> l = weak.lock();
                if (!l || !l->ends[peer])
                    return;
                // The reply goes back through the event loop too, from
                // whichever thread answers.
                BinaryReply reply([context, onReply](const QByteArray& bytes) {
                    if (!onReply || !context)
                        return;
                    QMetaObject::invokeMethod(
                        context.data(), [onReply, bytes]() { onReply(bytes); }, Qt::QueuedConnection);
                });
                // Looked up at delivery, so a handler set after send but before the event runs
                // still gets the message. Working on a copy lets the handler replace or remove
                // itself while it runs.
                BinaryHandler handler = l->ends[peer]->handler(channel);
                if (!handler) {
                    reply(QByteArray());
                    return;
                }
                handler(message, reply);
            },
            Qt::QueuedConnection);
    }

    void setHandler(const QString& channel, BinaryHandler handler) override
    {
        if (handler)
            handlers_.insert(channel, std::move(handler));
        else
            handlers_.remove(channel);
    }

    BinaryHandler handler(const QString& channel) const { return handlers_.value(channel); }

private:
    std::weak_ptr<Link> link_;
    int side_;
    QHash<QString, BinaryHandler> handlers_;
};

} // namespace

struct LocalMessengerPair::Impl {
    // The lasting strong reference to the link. The ends hold it weakly, so an End kept by a
    // caller after the pair is gone returns from send without queuing anything.
    std::shared_ptr<Link> link = std::make_shared<Link>();
    std::shared_ptr<End> host;
    std::shared_ptr<End> app;
};

LocalMessengerPair::LocalMessengerPair() : impl_(std::make_unique<Impl>())
{
    impl_->host = std::make_shared<End>(impl_->link, 0);
    impl_->app = std::make_shared<End>(impl_->link, 1);
    impl_->link->ends[0] = impl_->host.get();
    impl_->link->ends[1] = impl_->app.get();
}

LocalMessengerPair::~LocalMessengerPair()
{
    // A delivery in progress may still hold the link, so the pointers are cleared before the ends
    // can be freed.
    impl_->link->ends[0] = nullptr;
    impl_->link->ends[1] = nullptr;
}

std::shared_ptr<BinaryMessenger> LocalMessengerPair::host() const { return impl_->host; }
std::shared_ptr<BinaryMessenger> LocalMessengerPair::app() const { return impl_->app; }

} // namespace quillory::engine
