// The test program of the Windows units, run under wine. With a child mode as
// its first argument it is a helper process of a test instead.

#include "child_process.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

int main(int argc, char** argv)
{
    int wideCount = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    if (wide && wideCount > 1) {
        const bool window = std::wcscmp(wide[1], quillory::test::windowChildMode) == 0;
        const bool arguments = std::wcscmp(wide[1], quillory::test::argumentsChildMode) == 0;
        LocalFree(wide);
        // The parent compares bytes: no CR before each line feed.
        if (window || arguments)
            _setmode(_fileno(stdout), _O_BINARY);
        if (window)
            return quillory::test::windowChild();
        if (arguments)
            return quillory::test::argumentsChild();
    } else if (wide) {
        LocalFree(wide);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
