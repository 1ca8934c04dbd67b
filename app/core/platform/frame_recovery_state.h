#pragma once

#include "core/platform/app_lifecycle.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillory {

// What frame recovery asks of the toolkit around it.
class FrameHost {
public:
    virtual ~FrameHost() = default;
    // The current lifecycle state, or none before the first one is known.
    virtual std::optional<LifecycleState> lifecycleState() const = 0;
    // Puts the application back into the resumed state.
    virtual void announceResumed() = 0;
    // Asks for one frame; a forced one is produced even while frames are off.
    virtual void scheduleFrame(bool forced) = 0;
    // Whether the toolkit currently produces frames.
    virtual bool framesEnabled() const = 0;
};

// A one-shot timer; the real one is a QTimer, tests fire it by hand.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void start(int milliseconds, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

std::unique_ptr<OneShotTimer> makeQtOneShotTimer();

// Milliseconds of a steady clock; tests move it by hand.
using MonotonicClock = std::function<std::int64_t()>;
MonotonicClock steadyClock();

// The logic of frame recovery, apart from Qt's events: it logs lifecycle and
// window events, recovers an application that the toolkit holds hidden or
// paused while the window is in use, and logs when no frame follows a user
// action or a window event within 5 s.
class FrameRecoveryState {
public:
    using Log = std::function<void(const QString&)>;

    static constexpr int watchMilliseconds = 5000;
    // Watches started by input are at least this far apart (from start to start).
    static constexpr std::int64_t inputWatchSpacingMilliseconds = 60000;

    FrameRecoveryState(FrameHost& host, Log log, MonotonicClock clock, std::unique_ptr<OneShotTimer> timer);
    ~FrameRecoveryState();
    FrameRecoveryState(const FrameRecoveryState&) = delete;
    FrameRecoveryState& operator=(const FrameRecoveryState&) = delete;

    // "start: <os> <version>", when the frame is first built.
    void start();
    // "lifecycle: <state>" for every lifecycle change.
    void lifecycleChanged(LifecycleState state);
    // The runner's call on the window channel: `visible` logs, recovers and
    // starts a forced watch; any other method changes nothing. An absent
    // argument gives the reason "runner".
    void runnerCall(const QString& method, const std::optional<QString>& argument);
    // Every key event; `press` is a first press, not a repeat or a release.
    void keyEvent(bool press);
    // Every pointer event; `press` is a button or touch press.
    void pointerEvent(bool press);

    // The toolkit's reports while a watch runs.
    void frameBuilt();
    void frameShown();

    bool watchRunning() const { return watch_.has_value(); }
    // Ends the running watch without logging, as when the frame is disposed.
    void stop();

private:
    struct Watch {
        QString reason;
        bool built = false;
        bool shown = false;
    };

    void recover(const QString& reason);
    void watchFrames(const QString& reason, bool forced);
    void watchEnded();

    FrameHost& host_;
    Log log_;
    MonotonicClock clock_;
    std::unique_ptr<OneShotTimer> timer_;
    std::optional<Watch> watch_;
    std::optional<std::int64_t> lastWatchStart_;
};

// The operating system's name and version for the start line.
QString operatingSystemName();
QString operatingSystemVersion();

} // namespace quillory
