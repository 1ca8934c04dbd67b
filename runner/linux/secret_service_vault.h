#pragma once
// The credential vault on Linux: the Secret Service (GNOME Keyring, KWallet…)
// through libsecret. One item per entry, found by its attribute "target"
// ("Jelvor/" + entry name), in the default collection.
//
// Opening a Secret Service session (a key exchange with the daemon) costs
// about as much as the call itself, so a session opened ahead (prepare) or by
// one call serves the calls that follow until release drops it; no secret is
// kept, only the session (GLib keeps the process's one connection to the
// session bus). A call that fails on a kept session is tried once more on a
// fresh one, so a daemon restarted meanwhile costs nothing. No bus, no Secret
// Service or a locked collection make the call fail, never a silent
// "no entry" and never a plain file. One thread at a time.

#include "../credential_vault.h"

#include <functional>
#include <memory>

namespace quillory::runner {

class SecretServiceVault final : public CredentialVault {
public:
    SecretServiceVault();
    ~SecretServiceVault() override;

    Status read(const std::string& target, std::string& value, std::string& detail) override;
    Status write(const std::string& target, const std::string& value, std::string& detail) override;
    Status remove(const std::string& target, std::string& detail) override;
    void prepare() override;
    void release() override;

    class Session;

private:
    Status withSession(const std::function<Status(Session&, std::string&)>& call, std::string& detail);

    std::unique_ptr<Session> kept_;
};

} // namespace quillory::runner
