#pragma once

// One-shot timers behind an interface, so that retries, keep-alive delays and
// our sleeps can run on a fake clock in tests.
//
//   TimerHandle t = scheduler.start(300, [this] { flush(); });  // cancelled when t dies
//   t.cancel();
//
//   FakeScheduler fake;                  // tests: nothing runs until advance()
//   ProviderContainer c({.scheduler = &fake});
//   fake.advance(200);                   // runs every timer due within 200 ms, in order

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quillory {

namespace detail {
struct TimerEntry {
    virtual ~TimerEntry() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};
} // namespace detail

// Owns one started timer; destroying or cancelling it stops the timer.
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<detail::TimerEntry> entry) : entry_(std::move(entry)) {}
    TimerHandle(TimerHandle&&) noexcept = default;
    TimerHandle& operator=(TimerHandle&& other) noexcept
    {
        if (this != &other) {
            cancel();
            entry_ = std::move(other.entry_);
        }
        return *this;
    }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;
    ~TimerHandle() { cancel(); }

    void cancel()
    {
        if (entry_)
            entry_->cancel();
        entry_.reset();
    }
    // Started and neither fired nor cancelled.
    bool isActive() const { return entry_ && entry_->isActive(); }

private:
    std::shared_ptr<detail::TimerEntry> entry_;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs fn once after delayMs (>= 0) on the event-loop thread.
    [[nodiscard]] virtual TimerHandle start(std::int64_t delayMs, std::function<void()> fn) = 0;
    // Monotonic milliseconds.
    virtual std::int64_t nowMs() const = 0;

    // The real one: Qt timers on the event loop of the calling thread.
    static Scheduler& system();
};

// Time stands still until a test moves it.
class FakeScheduler final : public Scheduler {
public:
    TimerHandle start(std::int64_t delayMs, std::function<void()> fn) override;
    std::int64_t nowMs() const override { return now_; }

    // Moves time forward by ms, running each timer that falls due on the way
    // in time order (and those started by them, when they fall due in time).
    void advance(std::int64_t ms);
    // Moves to the next pending timer and runs it; false when none is pending.
    bool runNext();
    // Runs the timers due now (delay 0).
    void runDue() { advance(0); }

    std::size_t pendingCount() const;
    // Delays from now of the pending timers, soonest first.
    std::vector<std::int64_t> pendingDelays() const;

private:
    struct Entry;
    void prune();
    std::int64_t now_ = 0;
    std::uint64_t seq_ = 0;
    std::map<std::pair<std::int64_t, std::uint64_t>, std::shared_ptr<Entry>> queue_;
};

} // namespace quillory
