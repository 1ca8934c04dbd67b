// Which window messages are window events for the application, and with
// which reason.

#include "power_setting.h"
#include "win32/window_event_reason.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wtsapi32.h>

#include <string>

namespace quillory::runner {
namespace {

// Turns a null reason into "(none)", since a std::string must not be built from null, and so lets
// the table compare every row as text.
std::string reasonOf(UINT message, WPARAM wparam, LPARAM lparam = 0)
{
    const char* reason = windowEventReason(message, wparam, lparam);
    return reason ? reason : "(none)";
}

TEST(WindowEventReason, MapsEachMessageToItsReason)
{
    // These notices must outlive the table: lparam() is the address of bytes they own, and the
    // rows keep only that address.
    test::PowerSetting on(consoleDisplayStateSetting, 1);
    test::PowerSetting off(consoleDisplayStateSetting, 0);
    test::PowerSetting dimmed(consoleDisplayStateSetting, 2);
    // Claims 3 bytes of data although the buffer holds the full value 1. Only the stated length
    // sets it apart from the "display on" notice, so the length must be checked before the value
    // is used.
    test::PowerSetting shortData(consoleDisplayStateSetting, 1, 3);
    // Carries the same value 1 as the "display on" notice, so only the setting's GUID can rule it
    // out.
    test::PowerSetting otherSetting(test::acdcPowerSource, 1);
    // Rows with a reason come first, then their near neighbours without one, such as lock against
    // unlock. What wparam means depends on the message: a power event, a session event, or for
    // WM_DISPLAYCHANGE the colour depth, with the width and height in lparam.
    struct Case {
        const char* name;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        const char* reason;
    } cases[] = {
        {"display configuration", WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080), "display changed"},
        {"resume, automatic", WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, "resume"},
        {"resume by the user", WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, "resume"},
        {"display on", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, on.lparam(), "display on"},
        {"unlock", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0, "unlock"},
        {"console connect", WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 0, "session connected"},
        {"remote connect", WM_WTSSESSION_CHANGE, WTS_REMOTE_CONNECT, 0, "session connected"},
        {"display off", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, off.lparam(), "(none)"},
        {"display dimmed", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, dimmed.lparam(), "(none)"},
        {"display data under 4 bytes", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, shortData.lparam(), "(none)"},
        {"another power setting", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, otherSetting.lparam(), "(none)"},
        {"a setting notice without data", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, 0, "(none)"},
        {"suspend", WM_POWERBROADCAST, PBT_APMSUSPEND, 0, "(none)"},
        {"power status", WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE, 0, "(none)"},
        {"lock", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0, "(none)"},
        {"logoff", WM_WTSSESSION_CHANGE, WTS_SESSION_LOGOFF, 0, "(none)"},
        {"console disconnect", WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT, 0, "(none)"},
        {"remote disconnect", WM_WTSSESSION_CHANGE, WTS_REMOTE_DISCONNECT, 0, "(none)"},
        {"an unrelated message", WM_SIZE, SIZE_RESTORED, 0, "(none)"},
    };
    // A failed row does not stop the loop, and its name in the output tells which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(reasonOf(c.message, c.wparam, c.lparam), c.reason) << c.name;
}

} // namespace
} // namespace quillory::runner
