/*
 * Turns loosely typed JSON into Qt and standard types by testing a value's type before each
 * access, so a mismatch ends in a default instead of an exception. Card code fetches a value with
 * propAt and hands it to one of the converters, which share textForm for text and truncated for
 * reals. References returned from here point into the caller's JSON or at static values, so they
 * must not outlive that JSON.
 */
#include "ui/chat/components/chrome/prop_readers.h"

#include "core/json/json.h"

#include <cmath>
#include <limits>

namespace quillory {

namespace {

const Json& nullValue()
{
    // Static because callers receive a reference, which would dangle with a local value.
    static const Json value;
    return value;
}

// A number's or other value's text form, as a reader of the card shows it.
QString textForm(const Json& value)
{
    if (value.is_string())
        return json::toQString(value.get_ref<const std::string&>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // Holds for unsigned numbers too, so the two are told apart: 2^63 read as signed would come
    // out negative.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? QString::number(value.get<std::uint64_t>())
                                          : QString::number(value.get<std::int64_t>());
    if (value.is_null())
        return QStringLiteral("null");
    // Reals, lists and maps: as JSON writes them. Never throws: invalid
    // UTF-8 in a text inside is replaced.
    return json::toQString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::int64_t truncated(double d)
{
    if (std::isnan(d))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it (and below
    // -2^63) would make the cast undefined.
    constexpr double limit = 9223372036854775808.0;
    if (d >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (d < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(d));
}

} // namespace

const Json& propAt(const Json& props, std::string_view key)
{
    // Lookups can be nested: a missing outer map comes back as null, which is no object, so the
    // inner lookup gives null as well.
    if (!props.is_object())
        return nullValue();
    const auto it = props.find(key);
    return it == props.end() ? nullValue() : *it;
}

QString propStr(const Json& value, const QString& fallback)
{
    if (value.is_null())
        return fallback;
    // Blank text counts as empty and takes the fallback, while an empty list becomes [] and does
    // not.
    const QString text = textForm(value).trimmed();
    return text.isEmpty() ? fallback : text;
}

std::int64_t propInt(const Json& value)
{
    return propIntOrNull(value).value_or(0);
}

std::optional<std::int64_t> propIntOrNull(const Json& value)
{
    // Comes before the signed test, which unsigned numbers pass as well, so that 2^63 clamps to
    // the maximum instead of turning negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return u > max ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float())
        return truncated(value.get<double>());
    return std::nullopt;
}

std::optional<std::int64_t> propCountOrNull(const Json& value, std::int64_t most)
{
    const std::optional<std::int64_t> count = propIntOrNull(value);
    // Tested after truncation: with most = 100, 100.9 counts as 100 and -0.5 as 0, while 101 and
    // -1 give none.
    if (!count || *count < 0 || *count > most)
        return std::nullopt;
    return count;
}

const Json& propMap(const Json& value)
{
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

QStringList propStrings(const Json& value)
{
    QStringList out;
    if (!value.is_array())
        return out;
    for (const Json& item : value)
        out.append(textForm(item));
    return out;
}

std::vector<Json> propMaps(const Json& value)
{
    std::vector<Json> out;
    if (!value.is_array())
        return out;
    for (const Json& item : value)
        if (item.is_object())
            out.push_back(item);
    return out;
}

std::optional<QString> propText(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return json::toQString(value.get_ref<const std::string&>());
}

bool propTrue(const Json& value)
{
    return value.is_boolean() && value.get<bool>();
}

} // namespace quillory
