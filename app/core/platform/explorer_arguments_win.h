#pragma once
// The command-line arguments that make the file explorer show a file
// selected, without Qt, so that they build and are tested on their own.

#include <string>

namespace quillory {

// "/select," and the path as two arguments, the path always in quotes: the
// explorer splits an unquoted path at its commas and opens the wrong folder.
// The result is the native argument text that follows the program's name.
std::wstring explorerSelectArguments(const std::wstring& path);

} // namespace quillory
