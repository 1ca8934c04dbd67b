#pragma once
// The credential vault on Linux: the Secret Service (GNOME Keyring, KWallet…)
// through libsecret. One item per entry, found by its attribute "target"
// ("Jelvor/" + entry name), in the default collection.
//
// Each call opens its own Secret Service session and drops it again: nothing
// of ours is kept between calls (GLib keeps the process's one connection to
// the session bus). No bus, no Secret Service or a locked collection make the
// call fail, never a silent "no entry" and never a plain file.

#include "../credential_vault.h"

namespace quillory::runner {

class SecretServiceVault final : public CredentialVault {
public:
    Status read(const std::string& target, std::string& value, std::string& detail) override;
    Status write(const std::string& target, const std::string& value, std::string& detail) override;
    Status remove(const std::string& target, std::string& detail) override;
};

} // namespace quillory::runner
