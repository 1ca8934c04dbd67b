#pragma once
// Runs this test program again as a child process in one of its child modes
// (main.cpp) and collects what it writes on standard output.

#include <string>

namespace quillory::test {

// The child's command line is this program's path, a blank and `arguments`
// exactly as given (nothing is quoted for the caller). Fails the calling test
// when the child cannot be started; the exit code goes to *exitCode.
std::string runChild(const std::wstring& arguments, unsigned long* exitCode = nullptr);

// The child modes, as the first argument.
inline constexpr const wchar_t* windowChildMode = L"--child=window";
inline constexpr const wchar_t* argumentsChildMode = L"--child=arguments";

// Child entries; they print their findings on standard output.
int windowChild();
int argumentsChild();

} // namespace quillory::test
