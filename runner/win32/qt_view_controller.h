#pragma once
// The program's view controller: the engine (engine/engine.h, over Qt) run on
// the application library, its view embedded in the runner's window, and the
// application channel served from the Windows credential vault. Windows only;
// it needs Qt for Windows, which the cross-build of the plain units lacks.

#include "win32/view_controller.h"

namespace quillory::runner {

// Creates the engine from the project (paths resolved against the program's
// folder), runs the application's entry and hands out its view for the
// parent window. Null with the reason on standard error when that fails.
std::unique_ptr<ViewController> createQtViewController(const EngineProject& project, HWND parent, int width,
                                                       int height);

} // namespace quillory::runner
