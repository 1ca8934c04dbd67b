#include "core/json/json_head.h"

#include "core/json/json_scanner.h"

namespace quillory::json {

namespace {

// Past one value of any kind, nested ones counted by their brackets.
bool skipValue(TextScanner& s)
{
    s.skipSpace();
    if (s.atEnd())
        return false;
    if (s.peek() == '"')
        return s.string();
    if (s.peek() != '{' && s.peek() != '[')
        return s.scalar();
    int depth = 0;
    while (!s.atEnd()) {
        const char c = s.peek();
        if (c == '"') {
            if (!s.string())
                return false;
            continue;
        }
        s.step();
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return true;
        }
    }
    return false;
}

} // namespace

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
            std::string head(text.substr(0, lastEnd));
            head.push_back('}');
            return head;
        }
        if (!skipValue(s))
            return std::nullopt;
        lastEnd = s.at();
        s.skipSpace();
        if (s.atEnd() || s.peek() != ',')
            return std::nullopt;
        s.step();
    }
}

} // namespace quillory::json
