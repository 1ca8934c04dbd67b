/*
 * Turns method calls and their results into messages on a named channel and back. invokeMethod
 * encodes a call, sends it and decodes the answer for the caller's callback; setMethodCallHandler
 * installs the receiving side, which decodes the call, runs the handler and lets it answer through
 * a MethodResult. Codec failures on either side become error replies instead of leaving the caller
 * waiting. The messenger is held weakly, so each use locks it first.
 */
#include "engine/method_channel.h"

#include <QDebug>

#include <exception>

namespace quillory::engine {

MethodResult::MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}

void MethodResult::success(const Value& result) const
{
    QByteArray bytes;
    try {
        bytes = MethodCodec::encodeSuccess(result);
    } catch (const CodecError& e) {
        // A result that cannot be encoded, for example one nested too deeply, reaches the caller
        // as an error rather than as silence.
        bytes = MethodCodec::encodeError(MethodChannel::malformedCode, e.what());
    }
    reply_(bytes);
}

void MethodResult::error(const std::string& code, const std::string& message, const Value& details) const
{
    QByteArray bytes;
    try {
        bytes = MethodCodec::encodeError(code, message, details);
    } catch (const CodecError&) {
        // Details that cannot be encoded are left out rather than losing the error.
        bytes = MethodCodec::encodeError(code, message);
    }
    reply_(bytes);
}

void MethodResult::notImplemented() const { reply_(MethodCodec::encodeNotImplemented()); }

bool MethodResult::answered() const { return reply_.answered(); }

MethodChannel::MethodChannel(std::shared_ptr<BinaryMessenger> messenger, QString name)
    : messenger_(std::move(messenger)), name_(std::move(name))
{
}

MethodChannel::~MethodChannel()
{
    // A channel used just for calling must not remove a handler that another channel object set
    // under the same name.
    if (ownsHandler_) {
        if (auto m = messenger_.lock())
            m->setHandler(name_, {});
    }
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    auto messenger = messenger_.lock();
    if (!messenger)
        return;
    if (!handler) {
        messenger->setHandler(name_, {});
        ownsHandler_ = false;
        return;
    }
    // The messenger keeps the lambda, so it captures copies of the name and handler instead of the
    // channel object.
    const QString channel = name_;
    messenger->setHandler(name_, [handler = std::move(handler), channel](const QByteArray& message,
                                                                         const BinaryReply& reply) {
        // The handler may copy the result and answer after it returns. If it keeps no copy and
        // gives no answer, dropping the last one sends the empty reply.
        MethodResult result(reply);
        MethodCall call;
        try {
            call = MethodCodec::decodeMethodCall(message);
        } catch (const CodecError& e) {
            qWarning().noquote() << "engine: malformed call on" << channel << ":" << e.what();
            result.error(malformedCode, std::string("Malformed method call: ") + e.what());
            return;
        }
        try {
            // If the handler throws after it has answered, the error below is a second answer and
            // is dropped with a warning.
            handler(call, result);
        } catch (const std::exception& e) {
            qWarning().noquote() << "engine: handler of" << channel << "failed:" << e.what();
            result.error("error", e.what());
        }
        // The call is only valid during the handler; its decoded copy may hold
        // a secret (a credential value), so it is wiped.
        secureWipe(call.arguments);
    });
    ownsHandler_ = true;
}

void MethodChannel::invokeMethod(const std::string& method, const Value& arguments, MethodReplyCallback onReply) const
{
    auto messenger = messenger_.lock();
    // The failures found before sending call onReply directly, before invokeMethod returns, while
    // a real answer comes through the messenger.
    if (!messenger) {
        if (onReply)
            onReply(MethodReply::error(unavailableCode, "The engine is not running"));
        return;
    }
    QByteArray message;
    try {
        message = MethodCodec::encodeMethodCall(MethodCall{method, arguments});
    } catch (const CodecError& e) {
        if (onReply)
            onReply(MethodReply::error(malformedCode, std::string("Cannot encode the call: ") + e.what()));
        return;
    }
    // Stays empty when the caller wants no answer, so the messenger has nothing to call back.
    BinaryReplyCallback callback;
    if (onReply) {
        const QString channel = name_;
        callback = [onReply = std::move(onReply), channel](const QByteArray& bytes) {
            MethodReply reply;
            try {
                reply = MethodCodec::decodeReply(bytes);
            } catch (const CodecError& e) {
                qWarning().noquote() << "engine: malformed reply on" << channel << ":" << e.what();
                reply = MethodReply::error(malformedCode, std::string("Malformed reply: ") + e.what());
            }
            // Called outside the try block, so a CodecError thrown by the callback itself is not
            // mistaken for a malformed reply.
            onReply(reply);
        };
    }
    messenger->send(name_, message, std::move(callback));
}

} // namespace quillory::engine
