/*
 * Steps a TextScanner over the top-level members one by one, remembering where the last one ended,
 * and on meeting the key copies the text up to that point and closes it with a brace.
 */
#include "core/json/json_head.h"

#include "core/json/json_scanner.h"

namespace quillory::json {

std::optional<std::string> objectHeadBefore(std::string_view text, std::string_view key)
{
    TextScanner s(text);
    s.skipSpace();
    if (s.atEnd() || s.peek() != '{')
        return std::nullopt;
    s.step();
    std::size_t lastEnd = s.at(); // just past the '{' or the last member read
    for (;;) {
        s.skipSpace();
        if (s.atEnd() || s.peek() != '"')
            return std::nullopt; // the end of the object, or not an object's text
        std::string_view name;
        if (!s.string(&name))
            return std::nullopt;
        s.skipSpace();
        if (s.atEnd() || s.peek() != ':')
            return std::nullopt;
        s.step();
        if (name == key) {
            // lastEnd stands before the comma that follows the last member, so no trailing comma
            // is copied. When the key comes first, as in {"key":1}, only the opening brace is
            // copied and the result is {}.
            std::string head(text.substr(0, lastEnd));
            head.push_back('}');
            return head;
        }
        if (!s.skipValue())
            return std::nullopt;
        lastEnd = s.at();
        s.skipSpace();
        if (s.atEnd() || s.peek() != ',')
            return std::nullopt;
        s.step();
    }
}

} // namespace quillory::json
