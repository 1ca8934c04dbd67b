#include "features/agent/chat/chat_archive_layout.h"

#include <cstring>

namespace quillory {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    std::size_t at() const { return at_; }
    char peek() const { return text_[at_]; }
    void step() { ++at_; }

    void skipSpace()
    {
        while (!atEnd() && isSpace(peek()))
            ++at_;
    }

    // At an opening quote: past the closing one. The contents go to `inside`
    // only when they hold no escape (their raw text is then their value).
    bool string(std::string_view* inside = nullptr)
    {
        const std::size_t start = ++at_;
        // Most of an archive is the text of its messages: quotes are found
        // by memchr, and one is the end unless an odd run of backslashes
        // stands before it.
        for (;;) {
            const void* found = std::memchr(text_.data() + at_, '"', text_.size() - at_);
            if (!found)
                return false;
            const std::size_t quote = std::size_t(static_cast<const char*>(found) - text_.data());
            std::size_t slashes = 0;
            while (quote - slashes > start && text_[quote - slashes - 1] == '\\')
                ++slashes;
            at_ = quote + 1;
            if (slashes % 2 == 0)
                break;
        }
        if (inside) {
            const std::string_view raw = text_.substr(start, at_ - 1 - start);
            *inside = raw.find('\\') == std::string_view::npos ? raw : std::string_view();
        }
        return true;
    }

    // Past one value of any kind, nested ones counted by their brackets. In
    // a message object, the message's "createdAt" and its properties' "id"
    // are noted on the way.
    bool value(ChatArchiveLayout::Item* item = nullptr)
    {
        skipSpace();
        if (atEnd())
            return false;
        if (peek() == '"')
            return string();
        if (peek() != '{' && peek() != '[') {
            while (!atEnd() && peek() != ',' && peek() != '}' && peek() != ']' && !isSpace(peek()))
                ++at_;
            return !atEnd();
        }
        // The containers open around the current place, and the last key
        // read at the message's own level and inside its properties.
        std::string open;
        bool expectKey = false;
        std::string_view key1;
        std::string_view key2;
        while (!atEnd()) {
            const char c = peek();
            if (c == '"') {
                std::string_view text;
                if (!string(&text))
                    return false;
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
            ++at_;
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

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<ChatArchiveLayout> ChatArchiveLayout::of(std::string_view text)
{
    Scanner s(text);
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
                    if (!s.value(&item))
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
        } else if (!s.value()) {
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
