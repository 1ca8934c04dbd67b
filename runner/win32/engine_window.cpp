#include "win32/engine_window.h"

#include "win32/window_event_reason.h"

#include <wtsapi32.h>

#include <cstdio>

namespace quillory::runner {

EngineWindow::EngineWindow(EngineProject project, ViewControllerFactory createViewController)
    : project_(std::move(project)), createViewController_(std::move(createViewController))
{
}

// The hooks run here, while this object is whole, when the window still
// exists; the base destructor then only finds an empty object.
EngineWindow::~EngineWindow() { destroyNativeWindow(); }

bool EngineWindow::onWindowCreated()
{
    if (!Win32Window::onWindowCreated())
        return false;

    const RECT frame = getClientArea();
    std::unique_ptr<ViewController> controller =
        createViewController_ ? createViewController_(project_, getHandle(), frame.right - frame.left,
                                                      frame.bottom - frame.top)
                              : nullptr;
    // The new controller replaces (and so destroys) a previous one.
    controller_ = std::move(controller);
    if (!controller_) {
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
        return false;
    }
    if (!controller_->hasEngine() || !controller_->viewWindow())
        return false;

    for (const char* name : pluginRegistrarNames)
        controller_->registerPlugin(name);

    channel_.reset();
    channel_ = controller_->openApplicationChannel();

    // Neither result matters: without them the window only misses events.
    WTSRegisterSessionNotification(getHandle(), NOTIFY_FOR_THIS_SESSION);
    sessionNotificationWindow_ = getHandle();
    powerNotification_ = RegisterPowerSettingNotification(getHandle(), &consoleDisplayStateSetting, DEVICE_NOTIFY_WINDOW_HANDLE);

    setContentWindow(controller_->viewWindow());
    controller_->setNextFrameCallback([this]() { revealWindow(); });
    // A frame follows even when the engine drew its first one before the
    // callback was set.
    controller_->forceRedraw();
    return true;
}

void EngineWindow::onWindowDestroyed()
{
    if (powerNotification_) {
        UnregisterPowerSettingNotification(powerNotification_);
        powerNotification_ = nullptr;
    }
    if (sessionNotificationWindow_) {
        WTSUnRegisterSessionNotification(sessionNotificationWindow_);
        sessionNotificationWindow_ = nullptr;
    }
    // No events or calls after this; the controller ends the engine.
    channel_.reset();
    controller_.reset();
}

LRESULT EngineWindow::handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (controller_) {
        if (const std::optional<LRESULT> result = controller_->handleTopLevelWindowMessage(window, message, wparam, lparam))
            return *result;
    }
    if (message == WM_FONTCHANGE && controller_)
        controller_->reloadSystemFonts();
    if (const char* reason = windowEventReason(message, wparam, lparam))
        postWindowEvent(window, reason);
    return Win32Window::handleWindowMessage(window, message, wparam, lparam);
}

void EngineWindow::postWindowEvent(HWND window, const char* reason)
{
    // Nothing before the first frame has shown the window, after it was
    // destroyed, or while it is minimised.
    if (!controller_ || !channel_ || IsIconic(window) || !IsWindowVisible(window))
        return;
    controller_->forceRedraw();
    channel_->postVisible(reason);
}

} // namespace quillory::runner
