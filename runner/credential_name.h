#pragma once
// The rules on credential entries that every vault of the runner keeps, in
// plain C++ so that the Windows vault (built without Qt) checks them too.

#include <cstddef>
#include <string_view>

namespace quillory::runner {

// What the application may store under one entry.
inline constexpr std::size_t maxCredentialValueBytes = 2560;

// A vault target is this prefix followed by the entry name.
inline constexpr std::string_view credentialTargetPrefix = "Jelvor/";

// Whether the text is a valid entry name: 7 to 80 bytes, "jelvor." first,
// only a-z, 0-9, ".", "_" and "-".
bool isValidCredentialName(std::string_view name);

// Whether the text is a vault target: the prefix and a valid entry name.
bool isCredentialTarget(std::string_view target);

} // namespace quillory::runner
