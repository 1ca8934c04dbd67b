/*
 * Splits a command line by the Windows quoting rules and converts each argument after the program
 * name to UTF-8.
 */
#include "win32/entrypoint_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace quillory::runner {

namespace {
constexpr int maxUnits = 32767;
}

std::string wideToUtf8(const wchar_t* input)
{
    if (!input)
        return {};
    const int units = static_cast<int>(wcsnlen(input, maxUnits));
    if (units == 0)
        return {};
    // WC_ERR_INVALID_CHARS makes a lone surrogate an error instead of U+FFFD.
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, input, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    // The first call only measured: "é" is one unit but needs two bytes. The length was passed
    // explicitly, so no terminating NUL is counted.
    std::string output(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, input, units, output.data(), bytes, nullptr, nullptr) !=
        bytes)
        return {};
    return output;
}

std::vector<std::string> collectEntrypointArguments() { return collectEntrypointArguments(GetCommandLineW()); }

std::vector<std::string> collectEntrypointArguments(const wchar_t* commandLine)
{
    int count = 0;
    wchar_t** split = CommandLineToArgvW(commandLine, &count);
    if (!split)
        return {};
    std::vector<std::string> arguments;
    // An argument that cannot be converted is kept as an empty string, so the later ones hold
    // their positions.
    for (int i = 1; i < count; ++i)
        arguments.push_back(wideToUtf8(split[i]));
    // The pointers and their strings are one block, freed by this single call.
    LocalFree(split);
    return arguments;
}

} // namespace quillory::runner
