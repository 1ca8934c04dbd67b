#pragma once

// A cursor over JSON text that steps past its parts without decoding them,
// for the readers that only need to know where members and values begin
// and end (an object's head, an archive's messages).
//
//   json::TextScanner s(text);
//   s.skipSpace();
//   std::string_view name;
//   if (!s.atEnd() && s.peek() == '"' && s.string(&name)) ...

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace quillory::json {

class TextScanner {
public:
    explicit TextScanner(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    std::size_t at() const { return at_; }
    char peek() const { return text_[at_]; }
    void step() { ++at_; }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void skipSpace()
    {
        while (!atEnd() && isSpace(peek()))
            ++at_;
    }

    // At an opening quote: past the closing one, its raw contents (escapes
    // as written) in `raw`. Long texts are the common case: quotes are found
    // by memchr, and one is the end unless an odd run of backslashes stands
    // before it.
    bool string(std::string_view* raw = nullptr)
    {
        const std::size_t start = ++at_;
        for (;;) {
            if (at_ > text_.size())
                return false;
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
        if (raw)
            *raw = text_.substr(start, at_ - 1 - start);
        return true;
    }

    // Past a number, true, false or null: up to what ends a value.
    bool scalar()
    {
        while (!atEnd() && peek() != ',' && peek() != '}' && peek() != ']' && !isSpace(peek()))
            ++at_;
        return !atEnd();
    }

    // Past one value of any kind. Containers are counted by their brackets,
    // not matched ("{]" is one value): these readers only delimit, the full
    // parse of what they delimit judges it. False when the text ends first
    // or a string in it is not closed.
    bool skipValue() { return skipValue(IgnoreStrings{}); }

    // The same, showing `watch` each string met inside the value's
    // containers, with the brackets open around it (outermost first) and
    // whether it stands as a member's name:
    //   watch.key(raw, open); watch.text(raw, open); watch.opened(open);
    // `opened` follows each bracket that opens, `open` already holding it.
    template <class Watch>
    bool skipValue(Watch&& watch)
    {
        skipSpace();
        if (atEnd())
            return false;
        if (peek() == '"')
            return string();
        if (peek() != '{' && peek() != '[')
            return scalar();
        std::string open;
        bool expectKey = false;
        while (!atEnd()) {
            const char c = peek();
            if (c == '"') {
                std::string_view raw;
                if (!string(&raw))
                    return false;
                if (expectKey) {
                    expectKey = false;
                    watch.key(raw, std::string_view(open));
                } else {
                    watch.text(raw, std::string_view(open));
                }
                continue;
            }
            step();
            if (c == '{' || c == '[') {
                open.push_back(c);
                expectKey = c == '{';
                watch.opened(std::string_view(open));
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
    struct IgnoreStrings {
        void key(std::string_view, std::string_view) {}
        void text(std::string_view, std::string_view) {}
        void opened(std::string_view) {}
    };

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace quillory::json
