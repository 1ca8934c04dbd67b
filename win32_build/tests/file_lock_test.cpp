// The Windows core of the single-instance lock on real files under wine.

#include "core/platform/file_lock_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

namespace quillory {
namespace {

// A fresh folder under the temporary folder, removed with its files.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        // Process id and tick count keep runs apart, and the accented letter at the end makes each
        // test use a path outside ASCII.
        path_ = std::wstring(base) + L"quillory-lock-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64()) + L"-\u00e8";
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TemporaryFolder()
    {
        // Only this one file is deleted, and RemoveDirectoryW fails on a folder that is not empty,
        // so a test that creates a file of another name has to remove it itself.
        DeleteFileW(file(L"desktop.lock").c_str());
        RemoveDirectoryW(path_.c_str());
    }
    std::wstring file(const wchar_t* name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

long long sizeOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    // -1 stands for a file whose attributes cannot be read, which keeps a missing file apart from
    // an empty one with size 0.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TEST(FileLock, OneHolderAtATimeAndTheFileIsNeverWritten)
{
    TemporaryFolder folder;
    const std::wstring lock = folder.file(L"desktop.lock");

    const FileLockAttempt first = lockFileExclusively(lock);
    ASSERT_NE(first.handle, 0) << first.error;
    EXPECT_EQ(sizeOf(lock), 0) << "created empty";

    // The second attempt comes from the same process and is still refused. The error is a lock
    // violation and not a sharing violation, so the file itself could be opened and the lock is
    // what says no.
    const FileLockAttempt second = lockFileExclusively(lock);
    EXPECT_EQ(second.handle, 0);
    EXPECT_EQ(second.error, static_cast<unsigned long>(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(systemErrorText(second.error).empty());

    closeLockedFile(first.handle);
    const FileLockAttempt third = lockFileExclusively(lock);
    EXPECT_NE(third.handle, 0) << "free again once closed";
    closeLockedFile(third.handle);
}

TEST(FileLock, AnExistingFileKeepsItsBytes)
{
    TemporaryFolder folder;
    const std::wstring lock = folder.file(L"desktop.lock");
    // Opened with share mode 0, so this handle must be closed before the lock is tried.
    HANDLE existing = CreateFileW(lock.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(existing, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(existing, "keep", 4, &written, nullptr);
    CloseHandle(existing);

    const FileLockAttempt attempt = lockFileExclusively(lock);
    ASSERT_NE(attempt.handle, 0);
    EXPECT_EQ(sizeOf(lock), 4) << "not truncated";
    closeLockedFile(attempt.handle);
    EXPECT_EQ(sizeOf(lock), 4);
}

TEST(FileLock, AMissingFolderFailsWithTheSystemsError)
{
    TemporaryFolder folder;
    // The missing part is the parent folder, which the lock must report and not create.
    const FileLockAttempt attempt = lockFileExclusively(folder.file(L"missing\\desktop.lock"));
    EXPECT_EQ(attempt.handle, 0);
    EXPECT_EQ(attempt.error, static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    const std::wstring text = systemErrorText(attempt.error);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), L'\n');
}

} // namespace
} // namespace quillory
