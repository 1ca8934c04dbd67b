// The explorer's "/select," arguments: what the system's own splitting makes
// of them, for paths the explorer would otherwise misread.

#include "core/platform/explorer_arguments_win.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

std::vector<std::wstring> split(const std::wstring& commandLine)
{
    int count = 0;
    wchar_t** parts = CommandLineToArgvW(commandLine.c_str(), &count);
    // The strings are copied before LocalFree, which releases the pointer array and the texts
    // together as one block.
    std::vector<std::wstring> result(parts, parts + count);
    LocalFree(parts);
    return result;
}

TEST(ExplorerArguments, AreSelectAndTheQuotedPath)
{
    for (const std::wstring path : {L"C:\\Users\\a\\Documents\\Atto.pdf", L"C:\\Clienti\\Rossi, Bianchi\\Atto.pdf",
                                    L"C:\\x\\a,b.pdf", L"C:\\Users\\a\\Documenti\\Citt\u00e0 & co\\Atto (1).pdf",
                                    L"\\\\server\\share\\Atto.pdf", L"C:\\"}) {
        const std::wstring arguments = explorerSelectArguments(path);
        EXPECT_EQ(arguments.rfind(L"/select, \"", 0), 0u) << "the path is always quoted";
        // A program name goes in front because the system splits the first word by different
        // rules. The root path is the hard case: in "C:\" a single backslash before the closing
        // quote would escape it, and the split would give C:" instead of C:\.
        EXPECT_EQ(split(L"explorer " + arguments), (std::vector<std::wstring>{L"explorer", L"/select,", path}));
    }
}

} // namespace
} // namespace quillory
