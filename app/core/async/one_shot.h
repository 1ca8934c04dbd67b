#pragma once

// The building block of our awaits: a result slot that one coroutine awaits
// and that is settled once (value, exception) by whoever comes first: the
// work, a timer, a cancellation. Later settlements are ignored, so racing
// sources need no coordination. The awaiter resumes synchronously inside the
// settling call.

#include "core/async/suspended_awaits.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillory {

template<typename T>
class OneShot {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        bool settled = false;
        std::coroutine_handle<> waiter;
        ~State()
        {
            // Only when the awaiting frame itself is destroyed while suspended.
            if (waiter)
                detail::countSuspendedAwait(-1);
        }
    };

public:
    OneShot() : state_(std::make_shared<State>()) {}

    bool isSettled() const { return state_->settled; }

    template<typename... A>
    bool resolve(A&&... value) const
    {
        if (state_->settled)
            return false;
        if constexpr (std::is_void_v<T>)
            state_->value.emplace(true);
        else
            state_->value.emplace(std::forward<A>(value)...);
        return finish();
    }

    bool reject(std::exception_ptr error) const
    {
        if (state_->settled)
            return false;
        state_->error = std::move(error);
        return finish();
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->settled; }
        void await_suspend(std::coroutine_handle<> h) noexcept
        {
            state->waiter = h;
            detail::countSuspendedAwait(1);
        }
        T await_resume()
        {
            if (state->error)
                std::rethrow_exception(state->error);
            if constexpr (!std::is_void_v<T>)
                return std::move(*state->value);
        }
    };
    Awaiter operator co_await() const noexcept { return Awaiter{state_}; }

private:
    bool finish() const
    {
        // Keep the state alive while the resumed coroutine drops its copies.
        auto keep = state_;
        keep->settled = true;
        if (auto h = std::exchange(keep->waiter, {})) {
            detail::countSuspendedAwait(-1);
            h.resume();
        }
        return true;
    }
    std::shared_ptr<State> state_;
};

} // namespace quillory
