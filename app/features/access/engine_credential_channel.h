/*
 * Turns a credential call into one message on the engine's method channel and waits for the
 * answer. invoke() copies the arguments into an engine map, hands the engine a callback and
 * suspends on a Completer's future. The callback later resolves that Completer, which resumes the
 * coroutine with either a value or an exception.
 */
#pragma once

// The credential channel over the engine's application channel
// "quillory/window". Header-only: only the entry and the tests, which link
// the engine layer, make one.

#include "core/async/completer.h"
#include "engine/method_channel.h"
#include "engine/window_channel.h"
#include "features/access/credential_vault.h"


#include <memory>

namespace quillory {

class EngineCredentialChannel : public CredentialChannel {
public:
    explicit EngineCredentialChannel(std::shared_ptr<engine::BinaryMessenger> messenger)
        : channel_(std::make_shared<engine::MethodChannel>(std::move(messenger),
                                                           QString::fromLatin1(engine::window_channel::name)))
    {
    }

    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override
    {
        // Values cross as text whatever their type: an argument holding the number 5 is sent as
        // "5".
        engine::ValueMap map;
        for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
            map.insert(engine::Value(it.key()), engine::Value(it.value().toString()));
        Completer<QVariant> reply;
        channel_->invokeMethod(method.toStdString(), engine::Value(std::move(map)),
                               [reply](const engine::MethodReply& answer) {
                                   // A success that carries no string becomes a null QVariant, not
                                   // an error.
                                   if (answer.isSuccess()) {
                                       reply.complete(answer.value.isString() ? QVariant(answer.value.toQString())
                                                                              : QVariant());
                                   } else {
                                       // An answer that is neither success nor error is reported
                                       // under the code "unimplemented", so callers have one
                                       // exception type to handle.
                                       const QString code = answer.isError() ? QString::fromStdString(answer.code)
                                                                             : QString::fromLatin1("unimplemented");
                                       reply.fail(std::make_exception_ptr(CredentialChannelError(
                                           code, QString::fromStdString(answer.message))));
                                   }
                               });
        co_return co_await reply.future();
    }

private:
    std::shared_ptr<engine::MethodChannel> channel_;
};

} // namespace quillory
