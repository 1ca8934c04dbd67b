#pragma once

// Readers shared by the model's fromJson functions: the strict JSON readers,
// with their failures turned into DocumentFormatException.

#include "core/json/json.h"
#include "features/document/model/document_format_exception.h"

#include <QStringList>

#include <cmath>
#include <cstdint>

namespace quillory::format {

inline std::optional<QString> optString(const Json& o, std::string_view key)
{
    try {
        return json::optString(o, key);
    } catch (const JsonError& e) {
        throw DocumentFormatException(e.what());
    }
}

// The fallback serves only when the reader gives no value; a present empty text stays empty.
inline QString stringOr(const Json& o, std::string_view key, const QString& fallback = {})
{
    auto v = optString(o, key);
    return v ? *v : fallback;
}

inline std::optional<double> optNumber(const Json& o, std::string_view key)
{
    try {
        return json::optNumber(o, key);
    } catch (const JsonError& e) {
        throw DocumentFormatException(e.what());
    }
}

// A number truncated towards zero and saturated to 64 bits.
inline std::optional<std::int64_t> optInteger(const Json& o, std::string_view key)
{
    const std::optional<double> number = optNumber(o, key);
    if (!number)
        return std::nullopt;
    // The value is read again from the JSON because a double holds whole numbers exactly only up
    // to 2^53; larger integers would lose their low digits.
    const Json& value = o.at(std::string(key));
    // Must come before the test for integers, which is also true for unsigned values. Above
    // INT64_MAX the result saturates instead of wrapping to a negative number.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    // Fractions are cut, so 2.7 gives 2 and -2.7 gives -2. The limits lie just inside the 64-bit
    // range, about 9.22e18, because casting a double beyond that range is undefined.
    const double d = std::trunc(*number);
    if (d >= 9.2e18)
        return INT64_MAX;
    if (d <= -9.2e18)
        return INT64_MIN;
    return std::int64_t(d);
}

inline const Json* optArray(const Json& o, std::string_view key)
{
    try {
        return json::optArray(o, key);
    } catch (const JsonError& e) {
        throw DocumentFormatException(e.what());
    }
}

inline const Json* optObject(const Json& o, std::string_view key)
{
    try {
        return json::optObject(o, key);
    } catch (const JsonError& e) {
        throw DocumentFormatException(e.what());
    }
}

// An array of scalars as texts (numbers in decimal, true/false, null).
inline QStringList textList(const Json& array)
{
    QStringList out;
    out.reserve(qsizetype(array.size()));
    for (const Json& entry : array)
        out.push_back(json::scalarText(entry));
    return out;
}

inline const Json& emptyObject()
{
    // One shared object that lives until the program ends, so callers can keep a reference to it
    // without copying.
    static const Json empty = Json::object();
    return empty;
}

} // namespace quillory::format
