/*
 * Both checks work on raw bytes without copying, the target check stripping its prefix and leaving
 * the rest to the name check.
 */
#include "credential_name.h"

namespace quillory::runner {

bool isValidCredentialName(std::string_view name)
{
    static constexpr std::string_view prefix = "jelvor.";
    if (name.size() < 7 || name.size() > 80 || name.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool isCredentialTarget(std::string_view target)
{
    // substr clamps a text shorter than the prefix, so the comparison just fails.
    return target.substr(0, credentialTargetPrefix.size()) == credentialTargetPrefix &&
           isValidCredentialName(target.substr(credentialTargetPrefix.size()));
}

} // namespace quillory::runner
