#pragma once

#include "core/json/json.h"

#include <cstdint>
#include <optional>

namespace quillory {

// An ARGB colour from a JSON value, always opaque: an integer (its low 32
// bits with the alpha byte forced to 0xFF), or a text of exactly six
// hexadecimal digits once its first "#" is removed. Anything else gives none.
std::optional<std::uint32_t> parseColor(const Json& value);

// "#" and the low 24 bits in six lower-case hexadecimal digits.
QString colorToHex(std::uint32_t argb);

} // namespace quillory
