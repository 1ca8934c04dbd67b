/*
 * Locks a file without waiting and hands its open handle back as a plain integer, so that callers
 * need no Windows header. The lock lives as long as the handle: the caller keeps it while the lock
 * is needed and then passes it to closeLockedFile once.
 */
#include "core/platform/file_lock_win.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quillory {

FileLockAttempt lockFileExclusively(const std::wstring& path)
{
    // Append-only access, created when absent, never truncated; no security
    // attributes, so child processes do not inherit it.
    HANDLE handle = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW marks failure with INVALID_HANDLE_VALUE, not null; callers see 0 instead.
    if (handle == INVALID_HANDLE_VALUE)
        return {0, GetLastError()};
    // The zeroed structure starts the range at byte 0 and the two MAXDWORD halves give its length,
    // so the lock covers the file whatever its size, even when empty.
    OVERLAPPED whole = {};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        // Read before CloseHandle, which may change the thread's last error.
        const DWORD error = GetLastError();
        CloseHandle(handle);
        return {0, error};
    }
    return {reinterpret_cast<std::intptr_t>(handle), 0};
}

void closeLockedFile(std::intptr_t handle)
{
    if (handle)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

std::wstring systemErrorText(unsigned long error)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // A length of 0 means that the system gave no text; the result is then "error " and the
    // number.
    std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(error);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

} // namespace quillory
