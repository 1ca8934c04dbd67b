#pragma once
// The engine's view controller as the runner's window uses it, one operation
// per role; it owns the engine it was created with. The program's controller
// runs the engine on the application library (qt_view_controller.h); tests
// put a recording one in its place.

#include "win32/application_channel.h"
#include "win32/engine_project.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillory::runner {

class ViewController {
public:
    virtual ~ViewController() = default;

    virtual bool hasEngine() const = 0;
    // The view's native child window, or null when there is no view.
    virtual HWND viewWindow() const = 0;
    // Registers one native plug-in under its registrar name.
    virtual void registerPlugin(const char* registrarName) = 0;
    // Opens "quillory/window" on the engine's messenger with the credential
    // calls as its handler; a previous channel is dropped by its owner.
    virtual std::unique_ptr<ApplicationChannel> openApplicationChannel() = 0;
    // Runs the callback once, when the next frame is ready.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    // A new frame is drawn now.
    virtual void forceRedraw() = 0;
    // The engine's result when it consumed the top-level window's message.
    virtual std::optional<LRESULT> handleTopLevelWindowMessage(HWND window, UINT message, WPARAM wparam,
                                                               LPARAM lparam) = 0;
    virtual void reloadSystemFonts() = 0;
};

// Creates the engine from the project and a view controller for it, with the
// client area's size in physical pixels; the parent is the window that will
// hold the view. Null on failure.
using ViewControllerFactory =
    std::function<std::unique_ptr<ViewController>(const EngineProject& project, HWND parent, int width, int height)>;

} // namespace quillory::runner
