/*
 * Creates a top-level window, routes its messages to the object that owns it, and gives up the
 * shared window class after the last object. createNativeWindow passes the object to
 * CreateWindowExW, windowProcedure stores it in the window's user data at WM_NCCREATE, and later
 * messages go through handleWindowMessage. Teardown can start from destroyNativeWindow or from
 * WM_DESTROY; either way window_ is emptied before the other path can see it, so DestroyWindow is
 * not called twice. liveWindows counts objects, not native windows, and decides when the class is
 * unregistered.
 */
#include "win32/win32_window.h"

#include "win32/title_bar_theme.h"

#include <utility>

namespace quillory::runner {

namespace {

int liveWindows = 0;

// Whether the runner's window class is registered, made on first use.
class WindowClassRegistry {
public:
    static WindowClassRegistry& instance()
    {
        static WindowClassRegistry registry;
        return registry;
    }

    void ensureRegistered()
    {
        if (registered_)
            return;
        WNDCLASSW windowClass = {};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = Win32Window::windowProcedure;
        // The class belongs to this module, so CreateWindowExW and UnregisterClassW have to pass
        // the same module handle to find it.
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(Win32Window::iconResource));
        windowClass.lpszClassName = Win32Window::runnerWindowClassName;
        RegisterClassW(&windowClass);
        registered_ = true;
    }

    void unregister()
    {
        if (!registered_)
            return;
        // While a window of the class is still being torn down the class
        // stays; the next call, once it is gone, succeeds.
        if (UnregisterClassW(Win32Window::runnerWindowClassName, GetModuleHandleW(nullptr)) ||
            GetLastError() == ERROR_CLASS_DOES_NOT_EXIST)
            registered_ = false;
    }

    bool registered() const { return registered_; }

private:
    bool registered_ = false;
};

// Scales the title bar and frame with the monitor's DPI where the system
// offers it (Windows 10 1607 and later).
void enableNonClientDpiScaling(HWND window)
{
    // The function is looked up at run time because a direct import would keep the program from
    // starting on systems without it.
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window() { ++liveWindows; }

Win32Window::~Win32Window()
{
    // The count drops first, so that the last object sees zero in destroyNativeWindow and
    // unregisters the class. Virtual calls made from here reach this class's own versions, since
    // the derived part is already gone; a derived onWindowDestroyed runs only if
    // destroyNativeWindow was called earlier.
    --liveWindows;
    destroyNativeWindow();
}

int Win32Window::activeWindowCount() { return liveWindows; }

bool Win32Window::windowClassRegistered() { return WindowClassRegistry::instance().registered(); }

bool Win32Window::createNativeWindow(const std::wstring& title, WindowOrigin origin, WindowExtent extent)
{
    destroyNativeWindow();
    WindowClassRegistry::instance().ensureRegistered();

    // The logical origin picks the monitor unscaled, because the DPI to scale it by is known only
    // once the monitor is.
    const POINT target = {origin.x, origin.y};
    const HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const WindowBounds bounds = scaleWindowBounds(origin, extent, monitorDpi(monitor));

    // windowProcedure records the handle while the window is being created.
    HWND window = CreateWindowExW(0, runnerWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, bounds.x, bounds.y,
                                  bounds.width, bounds.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    applyTitleBarTheme(window);
    // When the hook answers false the native window still exists and window_ still holds it, until
    // the next destroyNativeWindow or the destructor.
    return onWindowCreated();
}

void Win32Window::destroyNativeWindow()
{
    // The hook runs on every call, even with no window, and again when WM_DESTROY re-enters here,
    // so an override must tolerate being run repeatedly.
    onWindowDestroyed();
    // Taken out first: WM_DESTROY comes back here while DestroyWindow runs.
    if (HWND window = std::exchange(window_, nullptr))
        DestroyWindow(window);
    if (liveWindows == 0)
        WindowClassRegistry::instance().unregister();
}

// The first reveal of the hidden window gives false, which is the earlier visibility and not a
// failure.
bool Win32Window::revealWindow() { return ShowWindow(window_, SW_SHOWNORMAL) != 0; }

void Win32Window::setContentWindow(HWND content)
{
    content_ = content;
    // Re-parenting comes before the move because MoveWindow takes a child's position relative to
    // its parent's client area.
    SetParent(content, window_);
    const RECT frame = getClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(content);
}

RECT Win32Window::getClientArea() const
{
    RECT frame = {};
    GetClientRect(window_, &frame);
    return frame;
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        // Recorded before CreateWindowExW returns, so handlers that run during creation can
        // already use window_.
        self->window_ = window;
        // The default handling sets the title text and returns the TRUE without which creation
        // would be abandoned.
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // The user data is zero until WM_NCCREATE, so earlier messages, such as the first
    // WM_GETMINMAXINFO, get the default handling.
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->handleWindowMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // The system is already destroying the window, for instance after the user closed it; with
        // the handle cleared, destroyNativeWindow runs the hook but skips DestroyWindow.
        window_ = nullptr;
        destroyNativeWindow();
        if (quitOnClose_)
            PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (content_) {
            const RECT frame = getClientArea();
            MoveWindow(content_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (content_)
            SetFocus(content_);
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        // Uses the window's current DPI, so the limit follows it between monitors: at 144 DPI it
        // is 960 x 840 pixels.
        const SIZE minimum = minimumTrackSize(GetDpiForWindow(window));
        limits->ptMinTrackSize.x = minimum.cx;
        limits->ptMinTrackSize.y = minimum.cy;
        return 0;
    }
    case WM_DPICHANGED: {
        // The system passes the rectangle it proposes for the new DPI. Taking it resizes the
        // window, and the WM_SIZE that follows fits the content to it.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        applyTitleBarTheme(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool Win32Window::onWindowCreated() { return true; }

void Win32Window::onWindowDestroyed() {}

} // namespace quillory::runner
