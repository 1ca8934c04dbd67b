/*
 * Gives the process a console and reopens both output streams on it; the callback may be null.
 */
#include "win32/console_attachment.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace quillory::runner {

void attachOrCreateConsole(void (*resyncOutputStreams)())
{
    // This fails when the process already has a console, and the streams then stay untouched.
    if (!AllocConsole())
        return;
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    if (resyncOutputStreams)
        resyncOutputStreams();
}

} // namespace quillory::runner
