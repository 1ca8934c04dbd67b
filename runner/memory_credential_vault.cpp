/*
 * Keeps credentials in a map from target to value, with one mutex guarding both the map and the
 * unavailable flag. Reading, writing and removing each take the lock, let refused end the call
 * with Failed, and only then touch the map. A stored value goes through secureWipe before it is
 * replaced, erased or destroyed with the vault.
 */
#include "memory_credential_vault.h"

#include "engine/value.h"

namespace quillory::runner {

MemoryCredentialVault::~MemoryCredentialVault()
{
    for (auto& [target, value] : entries_)
        engine::secureWipe(value);
}

CredentialVault::Status MemoryCredentialVault::read(const std::string& target, std::string& value, std::string& detail)
{
    std::lock_guard lock(mutex_);
    if (refused(detail))
        return Status::Failed;
    auto it = entries_.find(target);
    if (it == entries_.end())
        return Status::NotFound;
    // The caller's value is written on this path alone; Failed and NotFound leave it as it was.
    value = it->second;
    return Status::Ok;
}

CredentialVault::Status MemoryCredentialVault::write(const std::string& target, const std::string& value,
                                                     std::string& detail)
{
    std::lock_guard lock(mutex_);
    if (refused(detail))
        return Status::Failed;
    auto it = entries_.find(target);
    // Assignment may free the old buffer, so the old value is wiped while it can still be reached.
    if (it != entries_.end())
        engine::secureWipe(it->second);
    entries_[target] = value;
    return Status::Ok;
}

CredentialVault::Status MemoryCredentialVault::remove(const std::string& target, std::string& detail)
{
    std::lock_guard lock(mutex_);
    if (refused(detail))
        return Status::Failed;
    auto it = entries_.find(target);
    if (it == entries_.end())
        return Status::NotFound;
    engine::secureWipe(it->second);
    entries_.erase(it);
    return Status::Ok;
}

bool MemoryCredentialVault::refused(std::string& detail) const
{
    if (unavailable_)
        detail = "vault unavailable";
    return unavailable_;
}

void MemoryCredentialVault::setUnavailable(bool unavailable)
{
    std::lock_guard lock(mutex_);
    unavailable_ = unavailable;
}

std::size_t MemoryCredentialVault::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace quillory::runner
