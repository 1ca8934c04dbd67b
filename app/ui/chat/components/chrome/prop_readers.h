#pragma once

// The lenient readers with which every card reads its props. Props come from
// the agent, so any value may be missing or of another JSON type: the readers
// never throw and turn that into empty text, 0, none or empty collections.
//
//   const QString status = propStr(propAt(props, "status"), QStringLiteral("running"));
//   for (const Json& step : propMaps(propAt(props, "steps"))) { ... }

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillory {

using Json = nlohmann::ordered_json;

// The value under the key, or null when props is not a map or lacks the key.
const Json& propAt(const Json& props, std::string_view key);

// The value's text form, trimmed (a number or true/false as written, a list
// or map as compact JSON); the fallback when the value is null or the trimmed
// text is empty.
QString propStr(const Json& value, const QString& fallback = {});

// A number truncated toward zero (3.9 → 3, −2.5 → −2), clamped to the 64-bit
// range first (NaN gives 0); anything else gives 0.
std::int64_t propInt(const Json& value);

// Like propInt, but none when the value is not a number.
std::optional<std::int64_t> propIntOrNull(const Json& value);

// A count read like propIntOrNull, but none unless it lies within 0 … most:
// a count no document can hold is as good as missing, and nothing computed
// from one can overflow.
std::optional<std::int64_t> propCountOrNull(const Json& value, std::int64_t most);

// The value when it is a map, else an empty map.
const Json& propMap(const Json& value);

// For a list: every item, texts unchanged and any other item in its text
// form; otherwise an empty list.
QStringList propStrings(const Json& value);

// For a list: only its items that are maps, in order; otherwise none.
std::vector<Json> propMaps(const Json& value);

// The value when it is a text (untrimmed), otherwise none.
std::optional<QString> propText(const Json& value);

// True only for the boolean true.
bool propTrue(const Json& value);

} // namespace quillory
