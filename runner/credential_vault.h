#pragma once
// The system store of credential entries behind the application channel.
// On Linux the Secret Service serves it (linux/secret_service_vault.h); the
// Windows credential vault goes under win32/ behind the same interface.
//
// Calls may block for a long time (an unresponsive daemon): the runner makes
// them off the interface thread, one at a time.

#include <memory>
#include <string>

namespace quillory::runner {

class CredentialVault {
public:
    enum class Status { Ok, NotFound, Failed };

    virtual ~CredentialVault() = default;

    // Reads the bytes stored under the target ("Jelvor/" + entry name) into
    // value. NotFound when no entry exists.
    virtual Status read(const std::string& target, std::string& value, std::string& detail) = 0;
    // Stores the bytes under the target, replacing an older entry.
    virtual Status write(const std::string& target, const std::string& value, std::string& detail) = 0;
    // Deletes the entry; NotFound when there was none.
    virtual Status remove(const std::string& target, std::string& detail) = 0;

    // A vault whose connection is slow to open may open it ahead of the
    // first call (prepare) and keep it for the calls that follow closely,
    // until it is told to let it go (release). Both on the calls' thread;
    // neither ever fails or blocks a later call.
    virtual void prepare() {}
    virtual void release() {}
};

// The vault of this platform.
std::shared_ptr<CredentialVault> makeSystemCredentialVault();

} // namespace quillory::runner
