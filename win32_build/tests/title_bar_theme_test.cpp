// The light or dark choice read from the user's registry, for the runner's
// title bar and for the application's theme.

#include "core/platform/apps_theme_win.h"
#include "win32/title_bar_theme.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

namespace quillory::runner {
namespace {

constexpr const wchar_t* personalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* valueName = L"AppsUseLightTheme";

// Puts the user's value back (or removes it) when the test ends.
class PersonalizeValue : public testing::Test {
protected:
    void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, personalizeKey, valueName); }

    static void setNumber(DWORD value)
    {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, personalizeKey, valueName, REG_DWORD, &value, sizeof(value)),
                  ERROR_SUCCESS);
    }
    static void setText(const wchar_t* text)
    {
        const DWORD bytes = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, personalizeKey, valueName, REG_SZ, text, bytes), ERROR_SUCCESS);
    }
    static void setWide(unsigned long long value)
    {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, personalizeKey, valueName, REG_QWORD, &value, sizeof(value)),
                  ERROR_SUCCESS);
    }
    static void remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, personalizeKey, valueName); }
};

TEST_F(PersonalizeValue, TheTitleBarIsDarkOnlyWhenAppsUseTheDarkChoice)
{
    struct Case {
        const char* name;
        void (*set)();
        std::optional<bool> dark;
    } cases[] = {
        {"0: dark applications", [] { setNumber(0); }, true},
        {"1: light applications", [] { setNumber(1); }, false},
        {"another number", [] { setNumber(2); }, false},
        {"missing", [] { remove(); }, std::nullopt},
        {"text instead of a number", [] { setText(L"0"); }, std::nullopt},
        {"a 64-bit number", [] { setWide(0); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        EXPECT_EQ(titleBarDarkMode(), c.dark);
        // The application's theme reads the same choice.
        EXPECT_EQ(appsUseLightTheme(), c.dark ? std::optional<bool>(!*c.dark) : std::nullopt);
    }
}

} // namespace
} // namespace quillory::runner
