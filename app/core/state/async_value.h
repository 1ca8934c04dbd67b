#pragma once

#include "core/state/app_exception.h"
#include "core/state/identity.h"

#include <exception>
#include <optional>

namespace quillory {

// The state of an asynchronous provider: loading, data or error. The last
// value stays beside a new load or a failure (previousValue semantics), and a
// failure that will be retried reads as loading with its error kept.
template<typename T>
class AsyncValue {
public:
    AsyncValue() = default; // loading, nothing yet

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.value_.emplace(std::move(value));
        v.loading_ = false;
        return v;
    }
    static AsyncValue error(std::exception_ptr error)
    {
        AsyncValue v;
        v.error_ = std::move(error);
        v.loading_ = false;
        return v;
    }

    bool isLoading() const { return loading_; }
    bool hasValue() const { return value_.has_value(); }
    bool hasError() const { return bool(error_); }
    // Loading again while holding a value or an error from before.
    bool isRefreshing() const { return loading_ && (value_ || error_); }

    // The value (kept from the last success during a reload or after a failure), or null.
    const T* valueOrNull() const { return value_ ? &*value_ : nullptr; }
    // The value; without one, rethrows the error, or throws StateError while loading.
    const T& value() const
    {
        if (value_)
            return *value_;
        if (error_)
            std::rethrow_exception(error_);
        throw StateError(QStringLiteral("value read while loading"));
    }
    std::exception_ptr error() const { return error_; }
    QString errorText() const { return quillory::errorText(error_); }

    // Same value and error, another loading flag.
    AsyncValue withLoading(bool loading) const
    {
        AsyncValue v = *this;
        v.loading_ = loading;
        return v;
    }
    // This state with the value of `previous` kept when this one has none.
    AsyncValue withPrevious(const AsyncValue& previous) const
    {
        AsyncValue v = *this;
        if (!v.value_ && previous.value_)
            v.value_ = previous.value_;
        return v;
    }
    // An error state that keeps the value; `retrying` keeps it reading as loading.
    AsyncValue failed(std::exception_ptr error, bool retrying) const
    {
        AsyncValue v = *this;
        v.error_ = std::move(error);
        v.loading_ = retrying;
        return v;
    }

    // Loading first, then error, then data.
    template<typename FData, typename FError, typename FLoading>
    auto when(FData&& onData, FError&& onError, FLoading&& onLoading) const
    {
        if (loading_)
            return onLoading();
        if (error_)
            return onError(error_);
        return onData(*value_);
    }

    friend struct Identity<AsyncValue<T>>;

private:
    std::optional<T> value_;
    std::exception_ptr error_;
    bool loading_ = true;
};

template<typename T>
struct Identity<AsyncValue<T>> {
    static bool same(const AsyncValue<T>& a, const AsyncValue<T>& b)
    {
        return a.loading_ == b.loading_ && a.error_ == b.error_ && Identity<std::optional<T>>::same(a.value_, b.value_);
    }
};

} // namespace quillory
