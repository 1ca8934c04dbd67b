/*
 * Starts the running executable again with the caller's arguments, sends its standard output into
 * a pipe and returns everything read from it. The order matters: the parent gives up its own write
 * end, reads until the pipe ends, and only then waits for the process and takes its exit code.
 */
#include "child_process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace quillory::test {

namespace {

std::wstring ownPath()
{
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return std::wstring(path.data(), length);
}

struct Handle {
    HANDLE h = nullptr;
    ~Handle()
    {
        if (h)
            CloseHandle(h);
    }
};

} // namespace

std::string runChild(const std::wstring& arguments, unsigned long* exitCode)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    Handle read;
    Handle write;
    if (!CreatePipe(&read.h, &write.h, &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
        return {};
    }
    SetHandleInformation(read.h, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write.h;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring commandLine = L"\"" + ownPath() + L"\" " + arguments;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
        return {};
    }
    // While this copy of the write end is open the pipe never reports its end, and the read loop
    // would hang after the child has exited. Clearing the handle keeps ~Handle from closing it a
    // second time.
    CloseHandle(write.h);
    write.h = nullptr;

    std::string output;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read.h, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        output.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (exitCode)
        *exitCode = code;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return output;
}

} // namespace quillory::test
