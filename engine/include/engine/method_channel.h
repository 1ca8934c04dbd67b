#pragma once
// Named method channels over a BinaryMessenger, in the standard method
// encoding (engine/method_codec.h).
//
//   MethodChannel channel(host.messenger(), "quillory/window");
//   channel.invokeMethod("readCredential", ValueMap{{"key", "jelvor.device.v1"}},
//       [](const MethodReply& reply) { ... });          // later, on the event loop
//   channel.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
//       result.success();                               // now or later, once
//   });
//
// A channel holds its messenger weakly: once the engine is gone, a call gets at
// once the error reply with code "unavailable", and handlers are not touched.

#include "engine/binary_messenger.h"
#include "engine/method_codec.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace quillory::engine {

// The answer to one incoming call. Copyable; the first answer wins and later
// ones are ignored. Dropping every copy unanswered sends "not implemented".
class MethodResult {
public:
    explicit MethodResult(BinaryReply reply);

    void success(const Value& result = {}) const;
    void error(const std::string& code, const std::string& message = {}, const Value& details = {}) const;
    void notImplemented() const;
    bool answered() const;

private:
    BinaryReply reply_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, const MethodResult& result)>;
using MethodReplyCallback = std::function<void(const MethodReply& reply)>;

class MethodChannel {
public:
    MethodChannel(std::shared_ptr<BinaryMessenger> messenger, QString name);
    // Removes the handler when this channel object set one.
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    const QString& name() const { return name_; }

    // Handles the other side's calls of this channel; an empty handler removes
    // it (calls then get "not implemented"). A call whose bytes cannot be
    // decoded never reaches the handler: it is answered with the error code
    // "malformed" and the decoder's message. A handler that throws answers
    // with the error code "error" and the exception's text. The call is valid
    // only while the handler runs: its arguments are wiped afterwards, so a
    // handler that answers later keeps its own copy.
    void setMethodCallHandler(MethodCallHandler handler);

    // Calls a method on the other side. The reply (success, error or not
    // implemented) reaches the callback on a later turn of the event loop; a
    // reply whose bytes cannot be decoded arrives as the error "malformed".
    void invokeMethod(const std::string& method, const Value& arguments = {}, MethodReplyCallback onReply = {}) const;

    static constexpr const char* malformedCode = "malformed";
    static constexpr const char* unavailableCode = "unavailable";

private:
    std::weak_ptr<BinaryMessenger> messenger_;
    QString name_;
    bool ownsHandler_ = false;
};

} // namespace quillory::engine
