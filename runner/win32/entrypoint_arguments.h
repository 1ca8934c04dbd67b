#pragma once
// The program's command-line arguments for the application's entry, as UTF-8.
// Plain Win32.

#include <string>
#include <vector>

namespace quillory::runner {

// Strict conversion of at most 32767 UTF-16 units; the input ends at its
// first NUL or at that limit. A null input, an empty result or an input that
// is not valid UTF-16 (a lone surrogate) gives the empty string.
std::string wideToUtf8(const wchar_t* input);

// The arguments after the program name of the process's command line, each
// through wideToUtf8 and in order; none when the line cannot be split.
std::vector<std::string> collectEntrypointArguments();
// The same for a given command line.
std::vector<std::string> collectEntrypointArguments(const wchar_t* commandLine);

} // namespace quillory::runner
