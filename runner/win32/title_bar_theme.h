#pragma once
// The title bar follows the user's choice of light or dark applications.
// Plain Win32.

#include <windows.h>

#include <optional>

namespace quillory::runner {

// Whether the title bar is to be dark: true when the per-user value
// "AppsUseLightTheme" (a 32-bit number) is 0, false for any other number,
// nothing when it cannot be read as one.
std::optional<bool> titleBarDarkMode();

// Sets the window manager's dark-mode attribute (20) on the window from
// titleBarDarkMode; when that gives nothing the title bar keeps the system's.
void applyTitleBarTheme(HWND window);

} // namespace quillory::runner
