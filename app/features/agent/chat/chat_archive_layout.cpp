#include "features/agent/chat/chat_archive_layout.h"

#include "core/json/json_scanner.h"

namespace quillory {

namespace {

// Past one value of any kind, nested ones counted by their brackets. In
// a message object, the message's "createdAt" and its properties' "id"
// are noted on the way.
bool skipValue(json::TextScanner& s, ChatArchiveLayout::Item* item = nullptr)
{
    s.skipSpace();
    if (s.atEnd())
        return false;
    if (s.peek() == '"')
        return s.string();
    if (s.peek() != '{' && s.peek() != '[')
        return s.scalar();
    // The containers open around the current place, and the last key
    // read at the message's own level and inside its properties.
    std::string open;
    bool expectKey = false;
    std::string_view key1;
    std::string_view key2;
    while (!s.atEnd()) {
        const char c = s.peek();
        if (c == '"') {
            std::string_view text;
            if (!s.string(&text))
                return false;
            // Only a text without escapes is its own value.
            if (text.find('\\') != std::string_view::npos)
                text = {};
            const std::size_t depth = open.size();
            if (expectKey) {
                expectKey = false;
                if (depth == 1)
                    key1 = text;
                else if (depth == 2)
                    key2 = text;
            } else if (item && open[0] == '{') {
                if (depth == 1 && key1 == "createdAt")
                    item->createdAt = text;
                else if (depth == 2 && open[1] == '{' && key1 == "props" && key2 == "id")
                    item->id = text;
            }
            continue;
        }
        s.step();
        if (c == '{' || c == '[') {
            open.push_back(c);
            expectKey = c == '{';
            if (open.size() == 2)
                key2 = {};
        } else if (c == '}' || c == ']') {
            open.pop_back();
            if (open.empty())
                return true;
            expectKey = false;
        } else if (c == ',') {
            expectKey = open.back() == '{';
        }
    }
    return false;
}

} // namespace

std::optional<ChatArchiveLayout> ChatArchiveLayout::of(std::string_view text)
{
    json::TextScanner s(text);
    s.skipSpace();
    if (s.atEnd() || s.peek() != '{')
        return std::nullopt;
    s.step();
    ChatArchiveLayout layout;
    std::size_t arrayOpen = 0;  // just past the array's '['
    std::size_t arrayClose = 0; // at its ']'
    bool seen = false;
    s.skipSpace();
    if (!s.atEnd() && s.peek() == '}')
        return std::nullopt; // no messages: nothing to read in parts
    for (;;) {
        s.skipSpace();
        if (s.atEnd() || s.peek() != '"')
            return std::nullopt;
        std::string_view name;
        if (!s.string(&name))
            return std::nullopt;
        s.skipSpace();
        if (s.atEnd() || s.peek() != ':')
            return std::nullopt;
        s.step();
        s.skipSpace();
        if (name == "messages") {
            // Twice, the whole read keeps the last; null or another type is
            // the whole read's to judge.
            if (seen || s.atEnd() || s.peek() != '[')
                return std::nullopt;
            seen = true;
            s.step();
            arrayOpen = s.at();
            s.skipSpace();
            if (s.atEnd())
                return std::nullopt;
            if (s.peek() != ']') {
                for (;;) {
                    s.skipSpace();
                    Item item;
                    item.begin = s.at();
                    if (!skipValue(s, &item))
                        return std::nullopt;
                    item.end = s.at();
                    layout.items.push_back(item);
                    s.skipSpace();
                    if (s.atEnd())
                        return std::nullopt;
                    if (s.peek() == ']')
                        break;
                    if (s.peek() != ',')
                        return std::nullopt;
                    s.step();
                }
            }
            arrayClose = s.at();
            s.step();
        } else if (!skipValue(s)) {
            return std::nullopt;
        }
        s.skipSpace();
        if (s.atEnd())
            return std::nullopt;
        if (s.peek() == '}')
            break;
        if (s.peek() != ',')
            return std::nullopt;
        s.step();
    }
    if (!seen)
        return std::nullopt;
    layout.head.reserve(arrayOpen + (text.size() - arrayClose));
    layout.head.append(text.substr(0, arrayOpen));
    layout.head.append(text.substr(arrayClose));
    return layout;
}

} // namespace quillory
