// The Windows program: prepares the process (console, COM), creates the one
// top-level window with the engine on the application library in the folder
// "data" beside the program, and runs the message loop until the window is gone.
// Windows only (Qt for Windows).

#include "win32/console_attachment.h"
#include "win32/engine_project.h"
#include "win32/engine_window.h"
#include "win32/entrypoint_arguments.h"
#include "win32/qt_view_controller.h"

#include <QApplication>

#include <windows.h>
#include <objbase.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    using namespace quillory::runner;

    // Started from a console: write to it. Under a debugger without one: a
    // console of our own. Otherwise there is none.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        attachOrCreateConsole(nullptr);

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project(L"data");
    project.entrypointArguments = collectEntrypointArguments();

    // Qt reads the command line itself on Windows; it only needs a valid argv.
    static int argc = 1;
    static char programName[] = "quillory";
    static char* argv[] = {programName, nullptr};
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));

    EngineWindow window(project, createQtViewController);
    if (!window.createNativeWindow(L"Quillory", WindowOrigin{60, 40}, WindowExtent{1480, 900}))
        return 1;
    window.setExitOnClose(true);

    // Qt's own messages (timers, posted events, its windows) go through this
    // loop too.
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return 0;
}
