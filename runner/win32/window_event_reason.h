#pragma once
// Which window messages tell the application that its window is in use again
// (the "visible" event of the application channel), and with what reason.
// Plain Win32.

#include <windows.h>

namespace quillory::runner {

inline constexpr const char* displayChangedReason = "display changed";
inline constexpr const char* resumeReason = "resume";
inline constexpr const char* displayOnReason = "display on";
inline constexpr const char* unlockReason = "unlock";
inline constexpr const char* sessionConnectedReason = "session connected";

// GUID_CONSOLE_DISPLAY_STATE: the console display turned off (0), on (1) or
// dimmed (2). Its library is not in every toolchain; the value is fixed.
inline constexpr GUID consoleDisplayStateSetting = {
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

// The reason for the message, or nullptr when it raises no event: display
// changes, resuming from sleep, the console display turning on, the session
// unlocked or connected. Display off or dimmed, suspend, lock, logoff and
// disconnect raise nothing.
const char* windowEventReason(UINT message, WPARAM wparam, LPARAM lparam);

} // namespace quillory::runner
