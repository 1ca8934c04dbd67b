#pragma once
// The contract between the engine and the application library.
//
// The application library exports ONE C function, named by appEntryName:
//
//   #include "engine/app_host.h"
//   QUILLORY_APP_ENTRY int quillory_app_main(quillory::engine::AppHost* host,
//                                            int argc, const char* const* argv)
//   {
//       host->setRootView(new RootView);   // the engine owns it from now on
//       return 0;                          // non-zero: start-up failed
//   }
//
// The engine calls it once, on the event-loop thread, after the QApplication
// exists and before the event loop runs. argv holds the runner's command-line
// arguments after the program name, as UTF-8 (argc may be 0; argv is then
// null). The entry may return before the root view is set (e.g. while it waits
// for a channel reply): the window stays hidden until the root view has drawn
// its first frame.
//
// Everything the application gets from its host goes through AppHost. The host
// outlives every widget of the root view. To talk to the runner, make a
// channel on the host's messenger:
//
//   MethodChannel window(host->messenger(), window_channel::name);   // engine/window_channel.h
//
// The application library and the runner each link their own copy of the
// engine's static library; only AppHost's virtual functions and the messenger
// interface cross between them.

#include "engine/binary_messenger.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

#if defined(_WIN32)
#define QUILLORY_APP_ENTRY extern "C" __declspec(dllexport)
#else
#define QUILLORY_APP_ENTRY extern "C" __attribute__((visibility("default")))
#endif

namespace quillory::engine {

class AppHost;

inline constexpr const char* appEntryName = "quillory_app_main";
using AppEntry = int (*)(AppHost* host, int argc, const char* const* argv);

class AppHost {
public:
    // The application's end of the messenger.
    virtual std::shared_ptr<BinaryMessenger> messenger() = 0;

    // Makes the view the application's root view: it fills the engine's view,
    // which is the window's only child. The engine takes ownership; a previous
    // root view is deleted. The first frame follows on a later turn of the loop.
    virtual void setRootView(QWidget* view) = 0;
    virtual QWidget* rootView() const = 0;

    // Asks for a frame on the next turn of the event loop, also while the
    // window is hidden (the frame is then painted offscreen).
    virtual void requestFrame() = 0;
    virtual bool firstFrameDrawn() const = 0;
    // Runs the callback once, after the root view's first frame (on a later
    // turn of the loop when that frame was already drawn).
    virtual void onFirstFrame(std::function<void()> callback) = 0;
    // Holds the first frame back: nothing is painted for the hidden window,
    // so it stays hidden, until every hold is released. For a root view
    // that would otherwise first show a placeholder for what it is still
    // reading and then build it all at once in front of the user. Holds
    // taken or released once the first frame is drawn change nothing.
    virtual void deferFirstFrame() = 0;
    virtual void allowFirstFrame() = 0;
    // Runs the listener after every frame the root view draws; returns an id
    // for removeFrameListener.
    virtual int addFrameListener(std::function<void()> listener) = 0;
    virtual void removeFrameListener(int id) = 0;

    // The platform asks whether the application may exit (the window's close
    // button, or exitApplication(true)). The handler answers, now or later,
    // exactly once: true lets the window close, false keeps it open. Without a
    // handler the window closes at once. An empty handler removes it. An
    // answer that is dropped without being called counts as false.
    using ExitAnswer = std::function<void(bool exit)>;
    virtual void setExitRequestHandler(std::function<void(ExitAnswer answer)> handler) = 0;
    // Ends the application: the window closes and the program ends with code
    // 0. With cancelable set, the exit request handler is asked first.
    virtual void exitApplication(bool cancelable) = 0;

    // Runs the callback once, when the engine ends: after the root view and
    // its widgets are deleted, while the host, its messenger and the
    // QApplication still exist. The application ends what it owns there.
    virtual void onShutdown(std::function<void()> callback) = 0;

    // The engine's asset folder (data/assets beside the program).
    virtual QString assetsPath() const = 0;
    // Whether the host registered the named native plug-in (engine/plugin_registry.h).
    virtual bool hasPlugin(const QString& name) const = 0;

protected:
    ~AppHost() = default;
};

} // namespace quillory::engine
