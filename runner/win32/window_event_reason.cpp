/*
 * Sorts window messages into those that mean the window is in use again, giving a fixed reason
 * string, and the rest, giving nullptr. It keeps no state and registers for nothing: session and
 * power setting messages reach only windows that asked the system for them.
 */
#include "win32/window_event_reason.h"

#include <wtsapi32.h>

namespace {
constexpr DWORD displayOn = 1;
} // namespace

namespace quillory::runner {

const char* windowEventReason(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DISPLAYCHANGE:
        return displayChangedReason;
    case WM_POWERBROADCAST:
        if (wparam == PBT_APMRESUMEAUTOMATIC || wparam == PBT_APMRESUMESUSPEND)
            return resumeReason;
        if (wparam == PBT_POWERSETTINGCHANGE && lparam) {
            const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lparam);
            // The length is checked before the copy because the data's size depends on the
            // setting; states 0 and 2 fall through to nullptr.
            if (IsEqualGUID(setting->PowerSetting, consoleDisplayStateSetting) && setting->DataLength >= sizeof(DWORD)) {
                DWORD state = 0;
                CopyMemory(&state, setting->Data, sizeof(state));
                if (state == displayOn)
                    return displayOnReason;
            }
        }
        return nullptr;
    case WM_WTSSESSION_CHANGE:
        if (wparam == WTS_SESSION_UNLOCK)
            return unlockReason;
        if (wparam == WTS_CONSOLE_CONNECT || wparam == WTS_REMOTE_CONNECT)
            return sessionConnectedReason;
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace quillory::runner
