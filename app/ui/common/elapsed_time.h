#pragma once

// How long a request has run, as elapsedLabel text: while running with a
// start time, the whole seconds from the start to now (0 … 86400), repainted
// every second; otherwise the fixed seconds. Not announced by assistive
// technology (it changes every second).
//
//   elapsed_->setProps({.start = session->startedAt(), .running = busy, .seconds = last});

#include "core/async/scheduler.h"
#include "core/time/date_time.h"
#include "ui/common/elided_label.h"

#include <optional>

namespace quillory {

class ElapsedTime : public ElidedLabel {
    Q_OBJECT
public:
    static constexpr std::int64_t tickMs = 1000;
    static constexpr std::int64_t maxSeconds = 86400;

    struct Props {
        std::optional<DateTime> start;
        bool running = false;
        std::int64_t seconds = 0;
        std::optional<QFont> font;
        std::optional<Tint> tint;
    };

    explicit ElapsedTime(Props props, QWidget* parent = nullptr, Scheduler& scheduler = Scheduler::system());
    ElapsedTime() : ElapsedTime(Props{}) {}

    // Replaces the settings: the timer starts again (or stops).
    void setProps(Props props);
    const Props& props() const { return props_; }
    // The seconds the label shows now.
    std::int64_t shownSeconds() const;
    bool isTicking() const { return timer_.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restartTimer();
    void tick();
    void refreshText();

    Props props_;
    Scheduler& scheduler_;
    TimerHandle timer_;
};

} // namespace quillory
