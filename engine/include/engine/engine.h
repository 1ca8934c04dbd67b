#pragma once
// The engine as the runner (and tests) see it: created from a project, it
// loads the application library, runs its entry with an AppHost, holds the
// engine's view (the application's root view fills it), reports frames, and
// carries the channels between runner and application.
//
//   QString error;
//   auto engine = Engine::create(EngineProject::fromDataFolder(dataDir, args), &error);
//   if (!engine) { ... error ... }
//   engine->plugins().registerPlugin(plugin_names::fileDrop);
//   MethodChannel window(engine->messenger(), window_channel::name);
//   window.setMethodCallHandler(...);
//   engine->setCloseHandler([&] { /* destroy the window */ });
//   windowLayout->addWidget(engine->view());
//   engine->setNextFrameCallback([&] { window->show(); });
//   if (!engine->run(&error)) { ... }
//   engine->forceRedraw();

#include "engine/app_host.h"
#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace quillory::engine {

struct EngineProject {
    QString assetsPath;
    // Accepted for the engine's interface; unused on Qt.
    QString icuDataPath;
    QString appLibraryPath;
    // UTF-8 arguments for the entry, in order.
    std::vector<std::string> entryArguments;
    // When set, called in place of the library's entry (in-process engines of
    // tests); appLibraryPath is then not loaded.
    AppEntry entry = nullptr;

    // The install layout: data/assets, data/icudtl.dat and the application
    // library (libapp.so; app.dll on Windows) in the data folder.
    static EngineProject fromDataFolder(const QString& dataFolder, std::vector<std::string> arguments = {});
};

class Engine {
public:
    // Loads the application library and finds its entry; nullptr with the
    // reason in *error when either fails. Needs a QApplication.
    static std::unique_ptr<Engine> create(const EngineProject& project, QString* error);
    // Deletes the view (and the application's widgets) first, then runs the
    // application's shutdown callbacks, then the rest. The library itself
    // stays loaded until the process ends.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The runner's end of the messenger.
    std::shared_ptr<BinaryMessenger> messenger() const;
    PluginRegistry& plugins();
    // The engine's view: the window's only child. Owned by the engine unless
    // its parent deletes it first.
    QWidget* view() const;

    // Calls the application's entry (once). False with the reason when the
    // entry returns non-zero or was already run.
    bool run(QString* error);

    // Runs the callback once, after the next frame the root view draws.
    void setNextFrameCallback(std::function<void()> callback);
    // Draws a frame on the next turn of the event loop: offscreen while the
    // view is hidden, on screen otherwise. Nothing is drawn before the
    // application has set its root view; the first frame then follows by itself.
    void forceRedraw();
    bool firstFrameDrawn() const;

    // How the window is closed once the application agrees (or at once when
    // it handles no exit requests). The runner sets it.
    void setCloseHandler(std::function<void()> closeWindow);
    // The window's close button was pressed: asks the application, then closes
    // through the close handler. A second request while one is open is ignored.
    void requestClose();

private:
    Engine();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillory::engine
