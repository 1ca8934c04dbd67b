#pragma once
// A vault held in memory: the stand-in for the system vault when the
// application channel is served in-process by tests. Thread-safe.

#include "credential_vault.h"

#include <map>
#include <mutex>

namespace quillory::runner {

class MemoryCredentialVault final : public CredentialVault {
public:
    ~MemoryCredentialVault() override;

    Status read(const std::string& target, std::string& value, std::string& detail) override;
    Status write(const std::string& target, const std::string& value, std::string& detail) override;
    Status remove(const std::string& target, std::string& detail) override;

    // Makes every later call fail, as an unreachable vault does.
    void setUnavailable(bool unavailable);
    std::size_t size() const;

private:
    // While unavailable, says so in `detail`; the caller holds the lock.
    bool refused(std::string& detail) const;

    mutable std::mutex mutex_;
    std::map<std::string, std::string> entries_;
    bool unavailable_ = false;
};

} // namespace quillory::runner
