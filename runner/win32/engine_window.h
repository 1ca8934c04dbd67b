#pragma once
// The runner's one top-level window: it creates the engine's view controller,
// registers the native plug-ins, opens the application channel, registers for
// session and display-power notifications, makes the view its only child,
// shows itself with the first frame, and tells the application through the
// channel when the window is in use again. Plain Win32 over the engine's
// operations (view_controller.h).

#include "win32/engine_project.h"
#include "win32/view_controller.h"
#include "win32/win32_window.h"

#include <memory>

namespace quillory::runner {

class EngineWindow : public Win32Window {
public:
    EngineWindow(EngineProject project, ViewControllerFactory createViewController);
    ~EngineWindow() override;

    // The registrar names of the five native plug-ins, in registration order.
    static constexpr const char* pluginRegistrarNames[] = {"FileDropPlugin", "FileDialogPlugin", "PdfRasterPlugin",
                                                           "PdfViewPlugin", "LinkLauncherPlugin"};

    // Sends "visible" with the reason after a forced frame, but only while the
    // controller and the channel exist and the window is shown and not
    // minimised.
    void postWindowEvent(HWND window, const char* reason);

protected:
    LRESULT handleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool onWindowCreated() override;
    void onWindowDestroyed() override;

private:
    EngineProject project_;
    ViewControllerFactory createViewController_;
    std::unique_ptr<ViewController> controller_;
    std::unique_ptr<ApplicationChannel> channel_;
    HPOWERNOTIFY powerNotification_ = nullptr;
    // The window registered for session notifications; by the time the
    // destroy hook runs the window's own handle is already cleared.
    HWND sessionNotificationWindow_ = nullptr;
};

} // namespace quillory::runner
