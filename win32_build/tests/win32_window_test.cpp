// The general top-level window: its class, its life, and the messages it
// handles itself.

#include "win32/win32_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

namespace quillory::runner {
namespace {

// Asks the system itself, so that the answer does not depend on the flag behind
// windowClassRegistered().
bool classExists()
{
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::runnerWindowClassName, &info) != 0;
}

bool create(Win32Window& window)
{
    return window.createNativeWindow(L"Quillory", WindowOrigin{60, 40}, WindowExtent{1480, 900});
}

TEST(Win32Window, RegistersItsClassOnceAndUnregistersItWithTheLastWindowObject)
{
    // Taken first because the count covers the whole process.
    const int before = Win32Window::activeWindowCount();
    {
        Win32Window first;
        Win32Window second;
        // Objects count from their construction, before either has a native window.
        EXPECT_EQ(Win32Window::activeWindowCount(), before + 2);
        ASSERT_TRUE(create(first));
        ASSERT_TRUE(create(second));
        EXPECT_TRUE(Win32Window::windowClassRegistered());
        WNDCLASSEXW info = {};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::runnerWindowClassName, &info));
        EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
        EXPECT_EQ(info.hbrBackground, nullptr);
        EXPECT_EQ(info.lpszMenuName, nullptr);
        EXPECT_EQ(info.cbWndExtra, 0);
        EXPECT_NE(info.hIcon, nullptr) << "icon resource 101";

        // A window destroyed while other window objects live keeps the class.
        first.destroyNativeWindow();
        // The first object is still alive without its native window, so it still counts. The class
        // goes only when both objects leave this scope.
        EXPECT_EQ(first.getHandle(), nullptr);
        EXPECT_TRUE(classExists());
    }
    EXPECT_EQ(Win32Window::activeWindowCount(), before);
    // This and the next check need before to be 0: a window object left alive by another test
    // would keep the class registered.
    EXPECT_FALSE(Win32Window::windowClassRegistered());
    EXPECT_FALSE(classExists());

    // And a later window registers it again.
    Win32Window again;
    ASSERT_TRUE(create(again));
    EXPECT_TRUE(classExists());
}

TEST(Win32Window, CreatingAgainReplacesTheFormerWindow)
{
    Win32Window window;
    ASSERT_TRUE(create(window));
    HWND first = window.getHandle();
    ASSERT_TRUE(create(window));
    // The old handle must be dead, not just forgotten by the object, or each new creation would
    // leave a stray window behind.
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(IsWindow(window.getHandle()));
}

TEST(Win32Window, MovesToTheRectangleSuggestedWhenTheDpiChanges)
{
    Win32Window window;
    ASSERT_TRUE(create(window));
    // The size is 1480 x 900 scaled by 144 / 96 = 1.5, and the position differs from the one at
    // creation, so a window that ignored the message fails.
    RECT suggested = {200, 100, 200 + 2220, 100 + 1350};
    // SendMessageW returns after the window procedure has run, so the rectangle can be a local and
    // the new place can be read at once.
    SendMessageW(window.getHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now = {};
    GetWindowRect(window.getHandle(), &now);
    EXPECT_EQ(now.left, 200);
    EXPECT_EQ(now.top, 100);
    EXPECT_EQ(now.right - now.left, 2220);
    EXPECT_EQ(now.bottom - now.top, 1350);
}

TEST(Win32Window, AnswersTheMinimumTrackingSizeAtItsDpi)
{
    Win32Window window;
    ASSERT_TRUE(create(window));
    // Starts at zero, so the sizes read below must have been filled in by the window.
    MINMAXINFO limits = {};
    EXPECT_EQ(SendMessageW(window.getHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits)), 0);
    const SIZE expected = minimumTrackSize(GetDpiForWindow(window.getHandle()));
    EXPECT_EQ(limits.ptMinTrackSize.x, expected.cx);
    EXPECT_EQ(limits.ptMinTrackSize.y, expected.cy);
}

TEST(Win32Window, TheContentWindowFillsTheClientAreaAndTakesTheFocusOnActivation)
{
    Win32Window window;
    ASSERT_TRUE(create(window));
    // Created at 10 x 10, far from the client size, so that equal sizes below prove a resize.
    HWND content = CreateWindowExW(0, L"STATIC", L"content", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window.getHandle(),
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(content);
    window.setContentWindow(content);
    window.revealWindow();
    // Resizing after the content is set makes the content follow a later size change, not just the
    // size at the time it was attached.
    SetWindowPos(window.getHandle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    const RECT client = window.getClientArea();
    RECT inner = {};
    GetClientRect(content, &inner);
    // Client rectangles start at 0,0, so right and bottom are the width and height.
    EXPECT_EQ(inner.right, client.right);
    EXPECT_EQ(inner.bottom, client.bottom);

    // The focus is taken away first; otherwise content that already had it would pass without the
    // activation doing anything.
    SetFocus(nullptr);
    SendMessageW(window.getHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), content);
}

} // namespace
} // namespace quillory::runner
