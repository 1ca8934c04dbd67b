#pragma once

// A result that arrives later from outside any coroutine, e.g. the user's
// answer to an approval:
//
//   Completer<bool> answer;
//   approvals_[id] = answer;                     // copies share one result
//   bool ok = co_await answer.future(jobs.token());
//   ...
//   approvals_[id].complete(true);               // from the button's handler
//
// Every awaiter resumes synchronously inside complete()/fail(). When the last
// copy of a completer that never completed goes away, its awaiters get
// Cancelled, so no coroutine waits forever on a dropped completer. A
// coroutine must not keep a copy of the completer it awaits in its own
// frame: that copy keeps the completer from ever being dropped, and the
// frame suspended (and leaked) for good. Take the future, keep that.

#include "core/async/cancel_token.h"
#include "core/async/one_shot.h"

#include <qcoro/qcorotask.h>

#include <list>

namespace quillory {

template<typename T = void>
class Completer {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    struct Shared {
        std::optional<Stored> value;
        std::exception_ptr error;
        bool done = false;
        std::list<OneShot<T>> waiters;

        void settleAll()
        {
            done = true;
            auto waiting = std::move(waiters);
            waiters.clear();
            for (auto& w : waiting) {
                if (error)
                    w.reject(error);
                else if constexpr (std::is_void_v<T>)
                    w.resolve();
                else
                    w.resolve(*value);
            }
        }
    };
    // The producers' handle: its destruction marks an abandoned completer.
    struct Owner {
        std::shared_ptr<Shared> shared = std::make_shared<Shared>();
        ~Owner()
        {
            if (!shared->done) {
                shared->error = std::make_exception_ptr(Cancelled());
                shared->settleAll();
            }
        }
    };

public:
    Completer() : owner_(std::make_shared<Owner>()) {}

    bool isCompleted() const { return owner_->shared->done; }

    template<typename... A>
    bool complete(A&&... value) const
    {
        auto shared = owner_->shared;
        if (shared->done)
            return false;
        if constexpr (std::is_void_v<T>)
            shared->value.emplace(true);
        else
            shared->value.emplace(std::forward<A>(value)...);
        shared->settleAll();
        return true;
    }

    bool fail(std::exception_ptr error) const
    {
        auto shared = owner_->shared;
        if (shared->done)
            return false;
        shared->error = std::move(error);
        shared->settleAll();
        return true;
    }

    // Awaits the result; throws Cancelled when the token is cancelled first.
    // The awaiting side holds only the result, not the completer.
    QCoro::Task<T> future(CancelToken token = {}) const
    {
        return wait(owner_->shared, std::move(token));
    }

private:
    static QCoro::Task<T> wait(std::shared_ptr<Shared> shared, CancelToken token)
    {
        token.throwIfCancelled();
        if (!shared->done) {
            OneShot<T> shot;
            auto it = shared->waiters.insert(shared->waiters.end(), shot);
            std::weak_ptr<Shared> weak = shared;
            auto reg = token.onCancel([weak, it, shot] {
                if (auto s = weak.lock(); s && !s->done)
                    s->waiters.erase(it);
                shot.reject(std::make_exception_ptr(Cancelled()));
            });
            shared.reset(); // an abandoned completer must be able to die
            co_return co_await shot;
        }
        if (shared->error)
            std::rethrow_exception(shared->error);
        if constexpr (!std::is_void_v<T>)
            co_return *shared->value;
    }

    std::shared_ptr<Owner> owner_;
};

} // namespace quillory
