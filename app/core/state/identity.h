#pragma once

#include <QByteArray>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace quillory {

// Model and state values are immutable and shared: Ptr<T> is the usual type
// of a provider's or notifier's state.
template<typename T>
using Ptr = std::shared_ptr<const T>;

// The change test of the state container. A replacement that is the "same"
// notifies nobody. Shared pointers compare by the object they point to
// (identity: model values have no equality of their own); a QByteArray by its
// shared buffer; plain comparable values (numbers, enums, texts, optionals of
// these) by ==; anything else counts as changed every time. Specialise
// Identity<T> for a type that needs another rule.
template<typename T>
struct Identity {
    static bool same(const T& a, const T& b)
    {
        if constexpr (std::equality_comparable<T>)
            return a == b;
        else
            return false;
    }
};

template<typename T>
struct Identity<std::shared_ptr<T>> {
    static bool same(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) { return a.get() == b.get(); }
};

template<typename T>
struct Identity<std::optional<T>> {
    static bool same(const std::optional<T>& a, const std::optional<T>& b)
    {
        if (a.has_value() != b.has_value())
            return false;
        return !a || Identity<T>::same(*a, *b);
    }
};

template<>
struct Identity<QByteArray> {
    static bool same(const QByteArray& a, const QByteArray& b)
    {
        return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
    }
};

template<typename R, typename... A>
struct Identity<std::function<R(A...)>> {
    static bool same(const std::function<R(A...)>&, const std::function<R(A...)>&) { return false; }
};

template<typename T>
bool sameState(const T& a, const T& b)
{
    return Identity<T>::same(a, b);
}

} // namespace quillory
