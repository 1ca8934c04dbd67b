/*
 * Implements one-shot timers twice: over QTimer on the event loop, and over a queue ordered by due
 * time on a clock moved by hand. Both hand out a TimerHandle whose entry is cancelled when the
 * handle dies. In both, a timer becomes inactive before its function runs, so the function may
 * start timers or drop its own handle.
 */
#include "core/async/scheduler.h"

#include <QElapsedTimer>
#include <QTimer>

namespace quillory {

namespace {

class QtTimerEntry final : public detail::TimerEntry {
public:
    QtTimerEntry() = default;
    ~QtTimerEntry() override { cancel(); }

    void start(std::int64_t delayMs, std::function<void()> fn, std::shared_ptr<QtTimerEntry> self)
    {
        fn_ = std::move(fn);
        timer_ = new QTimer();
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        // Weak, so the connection does not keep the entry alive: dropping the handle destroys the
        // entry, which stops the timer.
        std::weak_ptr<QtTimerEntry> weak = self;
        QObject::connect(timer_, &QTimer::timeout, timer_, [weak] {
            if (auto entry = weak.lock())
                entry->fire();
        });
        // Clamped before narrowing to int: -5 becomes 0, and a delay beyond INT32_MAX cannot wrap
        // to a negative number.
        timer_->start(int(std::min<std::int64_t>(std::max<std::int64_t>(delayMs, 0), INT32_MAX)));
    }

    void cancel() override
    {
        fn_ = nullptr;
        release();
    }
    bool isActive() const override { return timer_ != nullptr; }

private:
    void fire()
    {
        // Moved to a local because the function may destroy this entry's handle, whose cancel()
        // clears fn_.
        auto fn = std::move(fn_);
        fn_ = nullptr;
        release();
        if (fn)
            fn();
    }
    void release()
    {
        if (timer_) {
            timer_->stop();
            timer_->deleteLater(); // may be inside its own timeout
            timer_ = nullptr;
        }
    }
    QTimer* timer_ = nullptr;
    std::function<void()> fn_;
};

class SystemScheduler final : public Scheduler {
public:
    SystemScheduler() { clock_.start(); }
    TimerHandle start(std::int64_t delayMs, std::function<void()> fn) override
    {
        auto entry = std::make_shared<QtTimerEntry>();
        entry->start(delayMs, std::move(fn), entry);
        return TimerHandle(entry);
    }
    std::int64_t nowMs() const override { return clock_.elapsed(); }

private:
    QElapsedTimer clock_;
};

} // namespace

Scheduler& Scheduler::system()
{
    static SystemScheduler instance;
    return instance;
}

struct FakeScheduler::Entry final : detail::TimerEntry {
    std::function<void()> fn;
    bool active = true;
    void cancel() override
    {
        active = false;
        fn = nullptr;
    }
    bool isActive() const override { return active; }
};

TimerHandle FakeScheduler::start(std::int64_t delayMs, std::function<void()> fn)
{
    auto entry = std::make_shared<Entry>();
    entry->fn = std::move(fn);
    // The sequence number breaks ties: at time 100, two timers of 50 ms get (150, 0) and (150, 1)
    // and run in start order.
    queue_.emplace(std::make_pair(now_ + std::max<std::int64_t>(delayMs, 0), seq_++), entry);
    return TimerHandle(entry);
}

void FakeScheduler::prune()
{
    // Clears cancelled entries from the front only; those further back stay queued, which is why
    // the pending queries test active.
    while (!queue_.empty() && !queue_.begin()->second->active)
        queue_.erase(queue_.begin());
}

bool FakeScheduler::runNext()
{
    prune();
    if (queue_.empty())
        return false;
    auto node = queue_.extract(queue_.begin());
    now_ = std::max(now_, node.key().first);
    auto fn = std::move(node.mapped()->fn);
    node.mapped()->active = false;
    if (fn)
        fn();
    return true;
}

void FakeScheduler::advance(std::int64_t ms)
{
    // Fixed once, at the start: from 100, advance(200) gives 300. A timer at 150 that starts
    // another of 100 ms gets it run at 250 in this same call, while one due at 301 waits.
    const std::int64_t target = now_ + std::max<std::int64_t>(ms, 0);
    for (;;) {
        prune();
        if (queue_.empty() || queue_.begin()->first.first > target)
            break;
        runNext();
    }
    // The last timer run may have left the clock short of the target.
    now_ = target;
}

std::size_t FakeScheduler::pendingCount() const
{
    std::size_t n = 0;
    for (const auto& [key, entry] : queue_)
        n += entry->active ? 1 : 0;
    return n;
}

std::vector<std::int64_t> FakeScheduler::pendingDelays() const
{
    std::vector<std::int64_t> out;
    for (const auto& [key, entry] : queue_)
        if (entry->active)
            out.push_back(key.first - now_);
    return out;
}

} // namespace quillory
