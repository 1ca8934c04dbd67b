#pragma once
// A console of the program's own, for runs under a debugger without a parent
// console. Plain Win32.

namespace quillory::runner {

// Allocates a console and points standard output and standard error at it;
// does nothing when no console can be allocated. The callback lets the
// engine's own output follow the new console.
void attachOrCreateConsole(void (*resyncOutputStreams)());

} // namespace quillory::runner
