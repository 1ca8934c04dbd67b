#include "core/platform/instance_lock.h"

#include "core/platform/file_system_exception.h"

#include <QDir>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quillory {

namespace {

QString lastErrorText(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length ? QString::fromWCharArray(buffer, static_cast<int>(length)).trimmed()
                          : QStringLiteral("error %1").arg(error);
    if (buffer)
        LocalFree(buffer);
    return text;
}

} // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw FileSystemException(folder, QStringLiteral("cannot create the folder"));
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("desktop.lock")));
    // Append-only access, created when absent, never truncated; not inherited
    // by child processes (no security attributes).
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw FileSystemException(path, lastErrorText(GetLastError()));
    OVERLAPPED whole = {};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        throw FileSystemException(path, lastErrorText(error));
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(path, reinterpret_cast<std::intptr_t>(handle)));
}

InstanceLock::~InstanceLock()
{
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

} // namespace quillory
