// The runner's window over a recording engine, as real windows under wine:
// start-up, the first frame, the window events with their gating, messages
// the engine takes, and the teardown order.

#include "power_setting.h"
#include "recording_view_controller.h"
#include "win32/engine_window.h"
#include "win32/window_event_reason.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wtsapi32.h>

#include <memory>
#include <string>
#include <vector>

namespace quillory::runner {
namespace {

using Calls = std::vector<std::string>;

// Each test gets its own window and its own record. The record is shared with the controller
// factory, and the test's reference keeps it readable after the window is gone, which the teardown
// tests rely on.
class EngineWindowTest : public testing::Test {
protected:
    EngineWindowTest()
        : record(std::make_shared<test::EngineRecord>()),
          window(std::make_unique<EngineWindow>(EngineProject(L"data"), test::recordingViewControllers(record)))
    {
    }

    bool create() { return window->createNativeWindow(L"Quillory", WindowOrigin{60, 40}, WindowExtent{1480, 900}); }

    // Creates the window and lets the engine draw its first frame.
    void createShown()
    {
        // A failed ASSERT leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE(create());
        ASSERT_TRUE(record->nextFrame);
        record->nextFrame();
        ASSERT_TRUE(IsWindowVisible(window->getHandle()));
        // Drops the start-up calls, so a test compares only what its own messages caused.
        record->clear();
    }

    LRESULT send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0)
    {
        // The window belongs to the calling thread, so SendMessageW runs its window procedure
        // directly and the record is complete on return.
        return SendMessageW(window->getHandle(), message, wparam, lparam);
    }

    // Declared before the window: it is built first, because the constructor passes it on, and
    // destroyed last.
    std::shared_ptr<test::EngineRecord> record;
    std::unique_ptr<EngineWindow> window;
};

TEST_F(EngineWindowTest, StartsHiddenWithTheViewAsItsOnlyChildAndShowsOnTheFirstFrame)
{
    ASSERT_TRUE(create());
    HWND handle = window->getHandle();
    ASSERT_TRUE(handle);

    RECT outer = {};
    GetWindowRect(handle, &outer);
    EXPECT_EQ(outer.left, 60);
    EXPECT_EQ(outer.top, 40);
    // The requested extent is the outer size, frame included, so the client area compared below is
    // smaller. The numbers match one to one only at 96 DPI.
    EXPECT_EQ(outer.right - outer.left, 1480) << "outer width at 96 DPI";
    EXPECT_EQ(outer.bottom - outer.top, 900) << "outer height at 96 DPI";
    wchar_t title[32] = {};
    GetWindowTextW(handle, title, 32);
    EXPECT_EQ(std::wstring(title), L"Quillory");
    wchar_t className[64] = {};
    GetClassNameW(handle, className, 64);
    EXPECT_EQ(std::wstring(className), Win32Window::runnerWindowClassName);
    EXPECT_TRUE(GetWindowLongW(handle, GWL_STYLE) & WS_OVERLAPPEDWINDOW);
    EXPECT_FALSE(IsWindowVisible(handle)) << "hidden until the first frame";

    // The engine got the client area in pixels and the data folder's paths.
    const RECT client = window->getClientArea();
    EXPECT_EQ(record->width, client.right - client.left);
    EXPECT_EQ(record->height, client.bottom - client.top);
    EXPECT_GT(record->width, 0);
    EXPECT_EQ(record->assetsPath, L"data\\assets");
    EXPECT_EQ(record->icuDataPath, L"data\\icudtl.dat");
    EXPECT_EQ(record->appLibraryPath, L"data\\app.so");
    EXPECT_EQ(record->argumentCount, 0u);

    // The view fills the client area as the only child.
    ASSERT_TRUE(record->view);
    EXPECT_EQ(GetParent(record->view), handle);
    RECT view = {};
    GetClientRect(record->view, &view);
    EXPECT_EQ(view.right, client.right);
    EXPECT_EQ(view.bottom, client.bottom);
    // The first child is the view and it has no next sibling, which together prove that it is the
    // only child.
    EXPECT_EQ(GetWindow(handle, GW_CHILD), record->view);
    EXPECT_EQ(GetWindow(record->view, GW_HWNDNEXT), nullptr);

    EXPECT_EQ(record->calls, (Calls{"plugin FileDropPlugin", "plugin FileDialogPlugin", "plugin PdfRasterPlugin",
                                    "plugin PdfViewPlugin", "plugin LinkLauncherPlugin", "channel opened",
                                    "next frame callback", "redraw"}))
        << "the frame is forced after the callback is set, so an early first frame still reveals";

    record->nextFrame();
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_FALSE(IsIconic(handle));
    EXPECT_TRUE(window->revealWindow()) << "already visible";
}

TEST_F(EngineWindowTest, StartFailsWithoutAControllerOrWithoutAView)
{
    record->createController = false;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(create());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to create view controller.\n");
    EXPECT_TRUE(record->calls.empty());

    record->createController = true;
    record->withView = false;
    // The same object is started a second time, so a failed start must leave it usable. Nothing
    // was recorded by the first attempt, hence no clear in between.
    EXPECT_FALSE(create());
    EXPECT_EQ(record->calls, Calls{}) << "no plug-ins or channel without a view";
}

TEST_F(EngineWindowTest, EachQualifyingMessageForcesAFrameAndSendsItsReason)
{
    createShown();
    // This power message carries a pointer in its lparam, so the setting is a local that outlives
    // the loop sending it.
    test::PowerSetting on(consoleDisplayStateSetting, 1);
    struct Case {
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        const char* reason;
    } cases[] = {
        {WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080), "display changed"},
        {WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0, "resume"},
        {WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, "resume"},
        {WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, on.lparam(), "display on"},
        {WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 0, "unlock"},
        {WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT, 0, "session connected"},
        {WM_WTSSESSION_CHANGE, WTS_REMOTE_CONNECT, 0, "session connected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        record->clear();
        send(c.message, c.wparam, c.lparam);
        // Both resume messages expect "redraw", "visible resume". Windows may send the two for one
        // wake-up, and then each one counts as an event of its own.
        EXPECT_EQ(record->calls, (Calls{"redraw", std::string("visible ") + c.reason}));
    }

    // No throttling: the same message twice sends twice.
    record->clear();
    send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    EXPECT_EQ(record->calls, (Calls{"redraw", "visible unlock", "redraw", "visible unlock"}));
}

TEST_F(EngineWindowTest, MessagesThatAreNoWindowEventSendNothing)
{
    createShown();
    // Same message and wparam as the "display on" case above; only the state inside differs, 0 and
    // 2 instead of 1, so the value itself has to be looked at.
    test::PowerSetting off(consoleDisplayStateSetting, 0);
    test::PowerSetting dimmed(consoleDisplayStateSetting, 2);
    send(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, off.lparam());
    send(WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, dimmed.lparam());
    send(WM_POWERBROADCAST, PBT_APMSUSPEND);
    send(WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK);
    send(WM_WTSSESSION_CHANGE, WTS_SESSION_LOGOFF);
    send(WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT);
    EXPECT_EQ(record->calls, Calls{});
}

TEST_F(EngineWindowTest, EventsWaitForTheFirstFrameAndPauseWhileMinimised)
{
    ASSERT_TRUE(create());
    // Without this the start-up calls would still be listed and the empty check below could not
    // speak for the unlock message alone.
    record->clear();
    send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    EXPECT_EQ(record->calls, Calls{}) << "before the first frame the window is hidden";

    record->nextFrame();
    // A minimised window still counts as visible for IsWindowVisible, so this state has to be told
    // apart by IsIconic and is not covered by the hidden case above.
    ShowWindow(window->getHandle(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window->getHandle()));
    record->clear();
    send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    send(WM_DISPLAYCHANGE, 32, 0);
    EXPECT_EQ(record->calls, Calls{}) << "minimised";

    ShowWindow(window->getHandle(), SW_RESTORE);
    // Restoring may itself make the engine record calls; they are dropped so that only the unlock
    // is compared.
    record->clear();
    send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK);
    EXPECT_EQ(record->calls, (Calls{"redraw", "visible unlock"})) << "restored";
}

TEST_F(EngineWindowTest, AMessageTheEngineConsumesIsNeitherHandledNorAnEvent)
{
    createShown();
    record->consumed = {WM_WTSSESSION_CHANGE, WM_CLOSE};
    record->consumedResult = 7;
    EXPECT_EQ(send(WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK), 7);
    // WM_WTSSESSION_CHANGE is 0x02B1, so the one entry reads "engine consumed 689". The missing
    // "redraw" and "visible unlock" show that the runner stops once the engine has taken a
    // message, and the 7 above that the engine's result goes back to the sender.
    EXPECT_EQ(record->calls, (Calls{"engine consumed " + std::to_string(WM_WTSSESSION_CHANGE)}));

    // The engine holds the close back (the application asks first): the window stays.
    send(WM_CLOSE);
    EXPECT_TRUE(IsWindow(window->getHandle()));

    record->consumed.clear();
    record->clear();
    // With nothing consumed any more the message reaches the runner, which has the fonts reloaded
    // but forces no frame and sends no reason.
    send(WM_FONTCHANGE);
    EXPECT_EQ(record->calls, Calls{"reload fonts"});
}

TEST_F(EngineWindowTest, ResizingKeepsTheViewOverTheClientArea)
{
    createShown();
    // 1000 by 700 is the outer size, so the view is compared with the client area and not with
    // these numbers.
    SetWindowPos(window->getHandle(), nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
    const RECT client = window->getClientArea();
    RECT view = {};
    // GetWindowRect gives screen coordinates; only the differences can be compared with the client
    // area.
    GetWindowRect(record->view, &view);
    EXPECT_EQ(view.right - view.left, client.right - client.left);
    EXPECT_EQ(view.bottom - view.top, client.bottom - client.top);
}

TEST_F(EngineWindowTest, ClosingStopsTheChannelBeforeTheEngineAndEndsTheLoop)
{
    createShown();
    window->setExitOnClose(true);
    // Kept in a local because getHandle() returns null once the window is closed, and the checks
    // below still need the old value.
    HWND handle = window->getHandle();
    send(WM_CLOSE);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(window->getHandle(), nullptr);
    EXPECT_EQ(record->calls, (Calls{"channel closed", "controller destroyed"}));

    MSG quit = {};
    // Taking WM_QUIT out of the queue proves that it was posted and also keeps it from a later
    // test on the same thread, such as the next one, which expects none.
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);

    // After the window is gone nothing is sent.
    record->clear();
    window->postWindowEvent(handle, unlockReason);
    EXPECT_EQ(record->calls, Calls{});
}

TEST_F(EngineWindowTest, DestroyingTheObjectWithItsWindowOpenRunsTheSameTeardown)
{
    createShown();
    HWND handle = window->getHandle();
    // No WM_CLOSE is sent here: the destructor alone must destroy the window and keep the order,
    // channel first, then controller.
    window.reset();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(record->calls, (Calls{"channel closed", "controller destroyed"}));
    MSG quit = {};
    EXPECT_FALSE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "quit-on-close was not set";
}

} // namespace
} // namespace quillory::runner
