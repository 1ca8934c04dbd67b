#pragma once

// Cancellation for our awaits.
//
//   CancelSource jobs;                       // owned by the object that owns the work
//   co_await delay(300, jobs.token());       // throws Cancelled once jobs.cancel() ran
//   jobs.cancel();                           // or ~CancelSource(): the owner died
//
// A cancelled await throws Cancelled into the coroutine: the code after the
// await never runs, destructors of the frame do. Cancelled is not a failure:
// sinks and the state container drop it without an error.

#include <exception>
#include <cstdint>
#include <functional>
#include <memory>

namespace quillory {

class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

bool isCancellation(const std::exception_ptr& error);

namespace detail {
struct CancelState;
}

// Unregisters its callback when destroyed (or reset()).
class CancelRegistration {
public:
    CancelRegistration() = default;
    CancelRegistration(std::weak_ptr<detail::CancelState> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    CancelRegistration(CancelRegistration&& other) noexcept { *this = std::move(other); }
    CancelRegistration& operator=(CancelRegistration&& other) noexcept;
    CancelRegistration(const CancelRegistration&) = delete;
    CancelRegistration& operator=(const CancelRegistration&) = delete;
    ~CancelRegistration() { reset(); }
    void reset();

private:
    std::weak_ptr<detail::CancelState> state_;
    std::uint64_t id_ = 0;
};

// A view of a CancelSource; copyable. The default token is never cancelled.
class CancelToken {
public:
    CancelToken() = default;

    bool isCancelled() const;
    void throwIfCancelled() const
    {
        if (isCancelled())
            throw Cancelled();
    }
    // Runs fn once when the source is cancelled (at once when it already is).
    // The registration ends with the returned handle.
    [[nodiscard]] CancelRegistration onCancel(std::function<void()> fn) const;
    bool canBeCancelled() const { return bool(state_); }

private:
    friend class CancelSource;
    explicit CancelToken(std::shared_ptr<detail::CancelState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::CancelState> state_;
};

// The owner's side. Cancels on cancel() and on destruction; a source made
// with a parent token is also cancelled with its parent.
class CancelSource {
public:
    CancelSource();
    explicit CancelSource(const CancelToken& parent);
    ~CancelSource();
    CancelSource(CancelSource&&) noexcept = default;
    CancelSource& operator=(CancelSource&& other) noexcept;
    CancelSource(const CancelSource&) = delete;
    CancelSource& operator=(const CancelSource&) = delete;

    CancelToken token() const { return CancelToken(state_); }
    void cancel();
    bool isCancelled() const;

private:
    std::shared_ptr<detail::CancelState> state_;
    CancelRegistration parentLink_;
};

// One running job per purpose: restart() cancels the job before and hands
// out the token of the new one; the slot's destruction cancels the last.
//
//   CancelToken token = renderJob_.restart();   // the previous render stops
//   spawn(render(doc, token), sink);
class JobSlot {
public:
    CancelToken restart()
    {
        current_ = CancelSource(); // the old source cancels as it is replaced
        return current_.token();
    }
    void cancel() { current_.cancel(); }

private:
    CancelSource current_;
};

} // namespace quillory
