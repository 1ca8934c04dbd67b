#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace quillory::testing {

// Every worker of a thread pool held busy until release(), so that work
// queued meanwhile waits its turn. At its end it lets them go and waits for
// the pool, so nothing held outlives the semaphores.
class HeldPool {
public:
    explicit HeldPool(QThreadPool* pool) : pool_(pool), workers_(pool->maxThreadCount())
    {
        for (int i = 0; i < workers_; ++i)
            pool_->start([this] {
                started_.release();
                gate_.acquire();
            });
        started_.acquire(workers_);
    }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;
    ~HeldPool()
    {
        release();
        pool_->waitForDone();
    }

    // Lets the workers go; from any thread, and only the first time counts.
    void release()
    {
        if (!released_.exchange(true))
            gate_.release(workers_);
    }

    // Runs `work` while the workers are held. A watchdog lets them go after
    // `patience` should the work wait for the pool, so that it ends at all;
    // true when it did not need to.
    bool ranWithoutThePool(const std::function<void()>& work,
                           std::chrono::milliseconds patience = std::chrono::seconds(20))
    {
        std::atomic<bool> done = false;
        std::atomic<bool> rescued = false;
        std::thread watchdog([&] {
            const auto until = std::chrono::steady_clock::now() + patience;
            while (!done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done) {
                rescued = true;
                release();
            }
        });
        work();
        done = true;
        watchdog.join();
        return !rescued;
    }

private:
    QThreadPool* pool_;
    int workers_;
    QSemaphore started_;
    QSemaphore gate_;
    std::atomic<bool> released_ = false;
};

} // namespace quillory::testing
