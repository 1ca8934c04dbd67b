/*
 * Runs posted jobs in order on one detached thread, which sleeps on a condition variable until
 * there is a job or a stop. The mutex guards the job list and the stop flag.
 */
#include "serial_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quillory::runner {

struct SerialWorker::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
};

SerialWorker::SerialWorker() : queue_(std::make_shared<Queue>())
{
    // The thread holds its own share of the queue, so the queue outlives the worker while a job
    // still runs.
    std::thread([queue = queue_]() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(queue->mutex);
                queue->wake.wait(lock, [&] { return queue->stopping || !queue->jobs.empty(); });
                if (queue->stopping)
                    return;
                job = std::move(queue->jobs.front());
                queue->jobs.pop_front();
            }
            // Runs without the lock, so post and the destructor need not wait for it.
            job();
        }
    }).detach();
}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
        // Jobs that have not started are dropped.
        queue_->jobs.clear();
    }
    queue_->wake.notify_all();
}

void SerialWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(std::move(job));
    }
    queue_->wake.notify_one();
}

} // namespace quillory::runner
