#pragma once

#include "core/platform/app_lifecycle.h"
#include "core/platform/frame_recovery_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillory {

// The outermost frame view: draws its child unchanged, logs the lifecycle and
// the runner's window events to window.log, brings the application back to
// resumed when input arrives while it is held hidden or paused, and logs when
// no frame follows a press or a window event within 5 s.
//
// Wiring: it watches every key and pointer event of the application (an
// application event filter, at the window level so that each event counts
// once) and the given lifecycle. The window channel is not its own: the
// entry's handler of "quillory/window" calls `onRunnerCall` and answers every
// call with an empty success.
class FrameRecovery : public QWidget, private FrameHost {
    Q_OBJECT
public:
    struct Options {
        // Where the lines go; default: DiagnosticLog::window().
        FrameRecoveryState::Log log;
        // Default: AppLifecycle::instance().
        AppLifecycle* lifecycle = nullptr;
        MonotonicClock clock;
        std::unique_ptr<OneShotTimer> timer;
    };

    explicit FrameRecovery(QWidget* child, QWidget* parent = nullptr);
    FrameRecovery(QWidget* child, Options options, QWidget* parent = nullptr);
    ~FrameRecovery() override;

    QWidget* child() const { return child_; }

    // The runner's call on "quillory/window" (method, argument as text or none).
    void onRunnerCall(const QString& method, const std::optional<QString>& argument);

    const FrameRecoveryState& state() const { return *state_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // FrameHost
    std::optional<LifecycleState> lifecycleState() const override;
    void announceResumed() override;
    void scheduleFrame(bool forced) override;
    bool framesEnabled() const override;

    void handleInput(QEvent* event);

    QPointer<QWidget> child_;
    QPointer<AppLifecycle> lifecycle_;
    std::unique_ptr<FrameRecoveryState> state_;
};

} // namespace quillory
