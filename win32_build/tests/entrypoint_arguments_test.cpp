// The entry's arguments: strict UTF-16 to UTF-8, from a given command line
// and from the real command line of a process.

#include "child_process.h"
#include "win32/entrypoint_arguments.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillory::runner {
namespace {

TEST(WideToUtf8, ConvertsValidTextAndGivesEmptyForEverythingElse)
{
    struct Case {
        const char* name;
        std::wstring input;
        std::string expected;
    } cases[] = {
        {"ASCII", L"--flag=1", "--flag=1"},
        {"Latin", L"citt\u00e0", "citt\xC3\xA0"},
        {"Greek and CJK", L"\u0391\u03b8\u03ae\u03bd\u03b1 \u6771\u4eac", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE6\x9D\xB1\xE4\xBA\xAC"},
        {"a surrogate pair", L"\xD83D\xDD11", "\xF0\x9F\x94\x91"},
        {"empty", L"", ""},
        {"a lone high surrogate", L"a\xD800z", ""},
        {"a lone low surrogate", L"a\xDC00z", ""},
        {"a pair in the wrong order", L"\xDD11\xD83D", ""},
        {"a high surrogate at the end", L"abc\xD83D", ""},
        {"text after a NUL is not read", std::wstring(L"ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wideToUtf8(c.input.c_str()), c.expected) << c.name;
    EXPECT_EQ(wideToUtf8(nullptr), "");
}

TEST(WideToUtf8, ReadsAtMost32767Units)
{
    const std::wstring full(32767, L'a');
    EXPECT_EQ(wideToUtf8(full.c_str()), std::string(32767, 'a'));
    EXPECT_EQ(wideToUtf8((full + L"bcd").c_str()), std::string(32767, 'a'));
    // A pair cut by the limit leaves a lone high surrogate: not valid.
    const std::wstring cut = std::wstring(32766, L'a') + L"\xD83D\xDD11";
    EXPECT_EQ(wideToUtf8(cut.c_str()), "");
}

TEST(CollectEntrypointArguments, SplitsTheLineAndDropsTheProgramName)
{
    using List = std::vector<std::string>;
    EXPECT_EQ(collectEntrypointArguments(L"quillory.exe"), List{});
    EXPECT_EQ(collectEntrypointArguments(L"\"C:\\Program Files\\Quillory\\quillory.exe\" --a \"b c\" citt\u00e0"),
              (List{"--a", "b c", "citt\xC3\xA0"}));
    // An argument that cannot be converted is passed as empty, in its place.
    EXPECT_EQ(collectEntrypointArguments(L"quillory.exe first bad\xD800 last"), (List{"first", "", "last"}));
}

TEST(CollectEntrypointArguments, ReadsTheProcessCommandLine)
{
    // The child prints each argument it collected as hexadecimal bytes, one per line.
    const std::string output =
        quillory::test::runChild(std::wstring(test::argumentsChildMode) + L" citt\u00e0 \xD83D\xDD11 x\xDC00y \"a b\"");
    EXPECT_EQ(output, "[" + std::string("2d2d6368696c643d617267756d656e7473") + "]\n"
                      "[63697474c3a0]\n"
                      "[f09f9491]\n"
                      "[]\n"
                      "[612062]\n");
}

} // namespace
} // namespace quillory::runner

namespace quillory::test {

int argumentsChild()
{
    for (const std::string& argument : runner::collectEntrypointArguments()) {
        std::printf("[");
        for (unsigned char c : argument)
            std::printf("%02x", c);
        std::printf("]\n");
    }
    std::fflush(stdout);
    return 0;
}

} // namespace quillory::test
