#pragma once
// One background thread that runs jobs one at a time, in the order given.
// Vault calls go here: they can block for up to a minute when the daemon does
// not answer, and must never hold up the interface.
//
// Destroying the worker does not wait for a job that is still running: the
// thread is left to finish it on its own and then ends.

#include <functional>
#include <memory>

namespace quillory::runner {

class SerialWorker {
public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job);

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};

} // namespace quillory::runner
