#pragma once
// The plain Win32 core of the single-instance lock: a file opened for
// appending (created when absent, never truncated or written) and locked
// exclusively without waiting. No Qt, so it builds and is tested on its own.

#include <cstdint>
#include <string>

namespace quillory {

struct FileLockAttempt {
    // The open, locked file; 0 when the attempt failed.
    std::intptr_t handle = 0;
    // The system's error code when it failed.
    unsigned long error = 0;
};

// Opens and locks the file. The handle is not inherited by child processes.
FileLockAttempt lockFileExclusively(const std::wstring& path);
// Closes the file, which releases the lock.
void closeLockedFile(std::intptr_t handle);
// The system's text for an error code, without the trailing line break.
std::wstring systemErrorText(unsigned long error);

} // namespace quillory
