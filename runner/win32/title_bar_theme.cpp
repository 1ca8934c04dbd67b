/*
 * Reads the user's light or dark choice from the registry and hands it to the window manager. The
 * choice is read anew on each call, so a window follows a later change only when
 * applyTitleBarTheme runs for it again.
 */
#include "win32/title_bar_theme.h"

#include <dwmapi.h>

namespace quillory::runner {

namespace {
constexpr const wchar_t* personalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* appsUseLightThemeValue = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE, named only in newer SDKs.
constexpr DWORD useImmersiveDarkMode = 20;
} // namespace

std::optional<bool> titleBarDarkMode()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, personalizeKey, appsUseLightThemeValue, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value == 0;
}

void applyTitleBarTheme(HWND window)
{
    const std::optional<bool> dark = titleBarDarkMode();
    if (!dark)
        return;
    // The attribute takes a four-byte BOOL; a C++ bool would have the wrong size.
    const BOOL enabled = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, useImmersiveDarkMode, &enabled, sizeof(enabled));
}

} // namespace quillory::runner
