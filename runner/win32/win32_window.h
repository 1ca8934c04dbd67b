#pragma once
// A top-level native window: registers the runner's window class once,
// creates the window hidden and scaled to its monitor's DPI, keeps the title
// bar in the user's light or dark choice, and hands every message to a
// virtual handler. It holds one child, the content window, over its whole
// client area. Plain Win32.

#include "win32/window_geometry.h"

#include <windows.h>

#include <string>

namespace quillory::runner {

class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

protected:
    // Handles one message of the native window; every handled message answers 0.
    virtual LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // Runs once the native window exists; false makes the creation fail.
    virtual bool onWindowCreated();
    // Runs before the native window is destroyed.
    virtual void onWindowDestroyed();

public:
    // Destroys any window this object has, then creates the hidden window at
    // the origin and extent (logical units, scaled by the DPI of the monitor
    // nearest the origin) and runs onWindowCreated. False when the window
    // cannot be created or the hook fails.
    bool createNativeWindow(const std::wstring& title, WindowOrigin origin, WindowExtent extent);
    // Runs onWindowDestroyed, destroys the window, and unregisters the window
    // class once no window object is left.
    void destroyNativeWindow();
    // Shows the window in its normal state; whether it was visible before.
    bool revealWindow();
    // Makes the child the content window: re-parented here, over the whole
    // client area, with the keyboard focus.
    void setContentWindow(HWND content);
    HWND getHandle() const { return window_; }
    RECT getClientArea() const;
    // When set, destroying the native window ends the message loop.
    void setExitOnClose(bool quitOnClose) { quitOnClose_ = quitOnClose; }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    // Live window objects, and whether the window class is registered now.
    static int activeWindowCount();
    static bool windowClassRegistered();
    static constexpr const wchar_t* runnerWindowClassName = L"QUILLORY_RUNNER_WINDOW";
    static constexpr int iconResource = 101;

private:
    bool quitOnClose_ = false;
    HWND window_ = nullptr;
    HWND content_ = nullptr;
};

} // namespace quillory::runner
