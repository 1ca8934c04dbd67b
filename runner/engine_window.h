#pragma once
// The runner's one top-level window: it starts the engine on the application
// library, makes the engine's view its only child, serves the application
// channel, shows itself once the first frame is drawn, and closes when the
// application agrees.

#include "engine/engine.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

namespace quillory::runner {

class WindowChannelHost;
class WindowEvents;

class EngineWindow final : public QWidget {
public:
    static constexpr int originX = 60;
    static constexpr int originY = 40;
    static constexpr int width = 1480;
    static constexpr int height = 900;
    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 560;

    // The clock is the program's since start, for the diagnostic line.
    EngineWindow(engine::EngineProject project, QElapsedTimer sinceStart);
    ~EngineWindow() override;

    // Creates the engine, registers the plug-ins, opens the channel, puts the
    // view in and runs the application's entry. The window stays hidden.
    // False with the reason when anything fails.
    bool start(QString* error);

    // What SIGINT and SIGTERM do: asks the application to close, as the close
    // button does (it saves first), but ends the program for good once
    // stopGraceMs have passed without its agreement, whatever it is doing or
    // asking the user meanwhile.
    void stop();
    static constexpr int stopGraceMs = 3000;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reveal();
    void postWindowEvent(const QString& reason);
    void stopEngine();
    void closeForGood();

    engine::EngineProject project_;
    QElapsedTimer sinceStart_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<WindowChannelHost> channel_;
    std::unique_ptr<WindowEvents> events_;
    bool closing_ = false;
    bool stallsWatched_ = false;
};

} // namespace quillory::runner
