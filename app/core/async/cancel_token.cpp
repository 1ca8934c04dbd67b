/*
 * Runs registered callbacks synchronously inside the call that cancels. A source and its tokens
 * share one CancelState, while a registration points to it weakly and erases its callback by id. A
 * child source is a callback in its parent's state, so cancellation travels down the tree but not
 * up. Nothing here locks, so one state must not be used from several threads at once.
 */
#include "core/async/cancel_token.h"

#include <map>
#include <utility>
#include <vector>

namespace quillory {

namespace detail {
struct CancelState {
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;

    void cancel()
    {
        if (cancelled)
            return;
        // Set before the callbacks run: a nested cancel() then returns at once, and an onCancel()
        // made by a callback runs its function directly instead of growing the map.
        cancelled = true;
        // A callback may end other registrations or resume a coroutine that
        // registers anew: take them out one at a time.
        while (!callbacks.empty()) {
            // Once extracted, a callback may reset its own registration: the erase by id finds
            // nothing, and the node keeps the running function alive.
            auto node = callbacks.extract(callbacks.begin());
            node.mapped()();
        }
    }
};
} // namespace detail

bool isCancellation(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept
{
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void CancelRegistration::reset()
{
    if (auto s = state_.lock())
        s->callbacks.erase(id_);
    state_.reset();
    id_ = 0;
}

bool CancelToken::isCancelled() const { return state_ && state_->cancelled; }

CancelRegistration CancelToken::onCancel(std::function<void()> fn) const
{
    if (!state_)
        return {};
    if (state_->cancelled) {
        fn();
        return {};
    }
    const std::uint64_t id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(fn));
    return CancelRegistration(state_, id);
}

CancelSource::CancelSource() : state_(std::make_shared<detail::CancelState>()) {}

CancelSource::CancelSource(const CancelToken& parent) : CancelSource()
{
    // The link captures the shared state, not this, so it stays valid when the source is moved.
    std::weak_ptr<detail::CancelState> weak = state_;
    parentLink_ = parent.onCancel([weak] {
        if (auto s = weak.lock())
            s->cancel();
    });
}

CancelSource::~CancelSource()
{
    parentLink_.reset();
    if (state_)
        state_->cancel();
}

CancelSource& CancelSource::operator=(CancelSource&& other) noexcept
{
    if (this != &other) {
        parentLink_.reset();
        if (state_)
            state_->cancel();
        state_ = std::move(other.state_);
        parentLink_ = std::move(other.parentLink_);
    }
    return *this;
}

void CancelSource::cancel()
{
    if (state_)
        state_->cancel();
}

bool CancelSource::isCancelled() const { return state_ && state_->cancelled; }

} // namespace quillory
