// The resources the program carries, read back the way the system (and the
// application, for its own version) reads them. This test program links the
// program's own resource script.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Reads the version block from the running executable's file on disk. A failure at either step
// gives an empty vector, which the caller must check before querying it.
std::vector<unsigned char> ownVersionInfo()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<unsigned char> data(size);
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, data.data()))
        data.clear();
    return data;
}

// The query returns a pointer into info, not a copy, so the text is copied into the result. A
// missing name gives "(missing)", which makes a failed comparison readable.
std::wstring stringValue(std::vector<unsigned char>& info, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    // Strings are looked up in the 040904b0 table alone, so the block must carry them under that
    // key.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0)
        return L"(missing)";
    return std::wstring(static_cast<const wchar_t*>(value));
}

std::wstring widen(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

TEST(VersionResource, ReadsTheApplicationsVersionAndBuildJoinedByAPlus)
{
    std::vector<unsigned char> info = ownVersionInfo();
    ASSERT_FALSE(info.empty());
    // Pins the expected version itself; otherwise the comparisons below would pass with whatever
    // value the build passed in. A new version needs this line and the numbers below changed
    // together.
    EXPECT_EQ(widen(QUILLORY_RC_EXPECTED_VERSION), L"0.1.0+14");
    EXPECT_EQ(stringValue(info, L"ProductVersion"), widen(QUILLORY_RC_EXPECTED_VERSION));
    EXPECT_EQ(stringValue(info, L"FileVersion"), widen(QUILLORY_RC_EXPECTED_VERSION));
    EXPECT_EQ(stringValue(info, L"ProductName"), L"Quillory");

    void* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &fixed, &length));
    const auto* numbers = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // MAKELONG takes the low word first, so major 0 sits in the high word and minor 1 in the low
    // word.
    EXPECT_EQ(numbers->dwFileVersionMS, MAKELONG(1, 0)) << "0.1";
    // The build number fills the fourth field: 0.1.0+14 becomes 0, 1, 0, 14.
    EXPECT_EQ(numbers->dwFileVersionLS, MAKELONG(14, 0)) << "0.14";
    EXPECT_EQ(numbers->dwProductVersionMS, numbers->dwFileVersionMS);
    EXPECT_EQ(numbers->dwProductVersionLS, numbers->dwFileVersionLS);
    EXPECT_EQ(numbers->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST(VersionResource, CarriesTheIconAndTheManifest)
{
    HMODULE self = GetModuleHandleW(nullptr);
    EXPECT_TRUE(FindResourceW(self, MAKEINTRESOURCEW(101), RT_GROUP_ICON));
    // Finding the group only proves that the entry exists; loading it also proves that an icon can
    // be made from it.
    HICON icon = LoadIconW(self, MAKEINTRESOURCEW(101));
    EXPECT_TRUE(icon);

    HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_TRUE(found);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(self, found)));
    // Resource data has no terminator, so the length must come from SizeofResource.
    const std::string manifest(bytes, SizeofResource(self, found));
    EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos) << "Windows 10";

    // The system reads it: this process is per-monitor aware.
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
}

} // namespace
