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

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace quillory::json
