#pragma once
// The runner's end of the application channel "quillory/window": answers the
// credential calls from the vault and sends the application "visible" events.
// It keeps no values between calls and wipes its copies of credential values
// once it has answered. On its worker the vault opens its connection at once,
// before the application asks for its first entry, and keeps it for the calls
// that follow closely (the start reads two entries in a row): it lets it go
// once no call has come for `keepVaultOpenMs`.

#include "credential_vault.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <QObject>
#include <QTimer>
#include <QString>

#include <memory>

namespace quillory::runner {

class SerialWorker;

class WindowChannelHost {
public:
    enum class Execution {
        Background, // vault calls on a worker thread (the program)
        Inline,     // vault calls on the interface thread (in-memory vaults of tests)
    };

    static constexpr int keepVaultOpenMs = 2000;

    WindowChannelHost(std::shared_ptr<engine::BinaryMessenger> hostMessenger, std::shared_ptr<CredentialVault> vault,
                      Execution execution = Execution::Background);
    // Stops answering; a vault call still running is answered nowhere.
    ~WindowChannelHost();
    WindowChannelHost(const WindowChannelHost&) = delete;
    WindowChannelHost& operator=(const WindowChannelHost&) = delete;

    // Sends "visible" with the reason; no reply is wanted.
    void postVisible(const QString& reason);

private:
    void handle(const engine::MethodCall& call, const engine::MethodResult& result);
    // (Re)starts the wait after which the worker's vault lets its connection go.
    void keepVaultOpen();

    engine::MethodChannel channel_;
    std::shared_ptr<CredentialVault> vault_;
    Execution execution_;
    std::unique_ptr<SerialWorker> worker_;
    // Replies computed on the worker come back through this object's thread;
    // once it is gone they are dropped.
    std::unique_ptr<QObject> context_;
    QTimer* releaseVault_ = nullptr; // owned by context_
};

} // namespace quillory::runner
