/*
 * Reads, writes and deletes generic credentials in the Windows store, reporting each outcome as a
 * status with a detail text for failures. Each operation first passes its target through
 * wideTarget, so a name that isCredentialTarget refuses never reaches the store. Values travel as
 * raw bytes: write checks only their length, while read also demands valid UTF-8. The detail texts
 * carry call names, error numbers and limits, not the value.
 */
#include "win32/windows_credential_vault.h"

#include "credential_name.h"

#include <windows.h>
#include <wincred.h>

#include <memory>

namespace quillory::runner {

std::shared_ptr<CredentialVault> makeSystemCredentialVault() { return std::make_shared<WindowsCredentialVault>(); }

namespace {

// Each byte of the (ASCII) target becomes one UTF-16 unit.
bool wideTarget(const std::string& target, std::wstring& wide, std::string& detail)
{
    if (!isCredentialTarget(target)) {
        detail = "not a credential target of ours";
        return false;
    }
    wide.assign(target.begin(), target.end());
    return true;
}

std::string failure(const char* call, DWORD error) { return std::string(call) + " failed with error " + std::to_string(error); }

void wipe(std::string& text)
{
    // Zeroed before clear(), which only resets the length and would leave the old bytes in the
    // buffer.
    SecureZeroMemory(text.data(), text.size());
    text.clear();
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned int code;
        // The smallest code point that needs this length; a lower result is an overlong form. The
        // bytes C3 A9 give 0xE9, which passes, while C0 AF gives 0x2F, below 0x80, and is refused.
        unsigned int least;
        if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // Compares with the bytes left, so a sequence cut off at the end fails before anything
        // past the end is read.
        if (n - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

} // namespace

CredentialVault::Status WindowsCredentialVault::read(const std::string& target, std::string& value, std::string& detail)
{
    std::wstring wide;
    if (!wideTarget(target, wide, detail))
        return Status::Failed;
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(wide.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        // Fetched at once, before another system call can replace the error code.
        const DWORD error = GetLastError();
        // A missing entry is an ordinary outcome with its own status, and detail stays untouched.
        if (error == ERROR_NOT_FOUND)
            return Status::NotFound;
        detail = failure("CredReadW", error);
        return Status::Failed;
    }
    // The blob has no terminator, so its stored size sets the length and embedded zero bytes are
    // kept.
    value.assign(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    // The vault's own buffer is wiped before it goes back.
    if (credential->CredentialBlob)
        SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    // On this failure the caller's string comes back empty, so the rejected bytes cannot be used
    // by mistake.
    if (!isUtf8(value)) {
        wipe(value);
        detail = "the stored value is not UTF-8 text";
        return Status::Failed;
    }
    return Status::Ok;
}

CredentialVault::Status WindowsCredentialVault::write(const std::string& target, const std::string& value,
                                                      std::string& detail)
{
    std::wstring wide;
    if (!wideTarget(target, wide, detail))
        return Status::Failed;
    // Checked before the cast to DWORD below, which therefore cannot truncate the size.
    if (value.size() > maxCredentialValueBytes) {
        detail = "the value is longer than " + std::to_string(maxCredentialValueBytes) + " bytes";
        return Status::Failed;
    }
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = wide.data();
    credential.CredentialBlobSize = static_cast<DWORD>(value.size());
    // CredWriteW only reads the blob; an empty value is an empty blob.
    credential.CredentialBlob =
        value.empty() ? nullptr : reinterpret_cast<LPBYTE>(const_cast<char*>(value.data()));
    // The entry outlasts the logon session and stays on this computer instead of roaming with the
    // user's profile.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    // Replaces an existing credential with the same target and type, so adding and updating are
    // one call.
    if (!CredWriteW(&credential, 0)) {
        detail = failure("CredWriteW", GetLastError());
        return Status::Failed;
    }
    return Status::Ok;
}

CredentialVault::Status WindowsCredentialVault::remove(const std::string& target, std::string& detail)
{
    std::wstring wide;
    if (!wideTarget(target, wide, detail))
        return Status::Failed;
    if (!CredDeleteW(wide.c_str(), CRED_TYPE_GENERIC, 0)) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_FOUND)
            return Status::NotFound;
        detail = failure("CredDeleteW", error);
        return Status::Failed;
    }
    return Status::Ok;
}

} // namespace quillory::runner
