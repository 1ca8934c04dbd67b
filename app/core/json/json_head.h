#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory::json {

// The members of a JSON object's text that stand before its top-level
// member `key`, as the text of an object of their own:
//   {"a":1,"b":{"c":[2]},"key":[...],"d":3}  ->  {"a":1,"b":{"c":[2]}}
// Only the text up to the key is looked at, so a long value behind it need
// not be read, nor even be there. The members before the key are only
// delimited here, not checked: parse the result to check them. None when
// the text does not start as an object, when the key is not met at the top
// level (a name written with escapes is not matched), or when the text ends
// before it.
std::optional<std::string> objectHeadBefore(std::string_view text, std::string_view key);

} // namespace quillory::json
