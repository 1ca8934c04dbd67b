#pragma once
// The Windows credential vault behind the application channel: one generic
// credential per entry, its target the wide form of "Jelvor/" + entry name,
// its blob the value's UTF-8 bytes exactly. Plain Win32.
//
// The limits are checked here and not left to Windows: some stores (and wine)
// accept blobs over 2560 bytes, and a target must always be one of ours.

#include "credential_vault.h"

namespace quillory::runner {

class WindowsCredentialVault final : public CredentialVault {
public:
    // A stored blob that is not UTF-8 text (written by someone else) reads as
    // a failure, never as text the application would misread or overwrite.
    Status read(const std::string& target, std::string& value, std::string& detail) override;
    // Over 2560 bytes fails without touching the store.
    Status write(const std::string& target, const std::string& value, std::string& detail) override;
    Status remove(const std::string& target, std::string& detail) override;
};

} // namespace quillory::runner
