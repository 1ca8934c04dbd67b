#pragma once
// SIGINT (Ctrl+C in the terminal) and SIGTERM ask the program to close, the
// same way the window's close button does: the application saves and agrees,
// and the program then exits with 0. The signal handler only writes a byte to
// a pipe; the event loop reads it and runs the callback, so nothing but that
// write ever happens inside the handler.

#include <functional>
#include <memory>

namespace quillory::runner {

class StopSignals {
public:
    // Takes over SIGINT and SIGTERM for as long as it lives; there is one at a
    // time. The callback runs on the event loop, once per signal received.
    explicit StopSignals(std::function<void()> onStop);
    // Gives both signals back their default action.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace quillory::runner
