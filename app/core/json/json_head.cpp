#include "core/json/json_head.h"

namespace quillory::json {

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

    // At an opening quote: past the closing one, the contents in `inside`.
    bool string(std::string_view* inside = nullptr)
    {
        const std::size_t start = ++at_;
        while (!atEnd()) {
            const char c = text_[at_++];
            if (c == '\\') {
                if (atEnd())
                    return false;
                ++at_;
            } else if (c == '"') {
                if (inside)
                    *inside = text_.substr(start, at_ - 1 - start);
                return true;
            }
        }
        return false;
    }

    // Past one value of any kind, nested ones counted by their brackets.
    bool value()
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
        int depth = 0;
        while (!atEnd()) {
            const char c = peek();
            if (c == '"') {
                if (!string())
                    return false;
                continue;
            }
            ++at_;
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return true;
            }
        }
        return false;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<std::string> objectHeadBefore(std::string_view text, std::string_view key)
{
    Scanner s(text);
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
        if (!s.value())
            return std::nullopt;
        lastEnd = s.at();
        s.skipSpace();
        if (s.atEnd() || s.peek() != ',')
            return std::nullopt;
        s.step();
    }
}

} // namespace quillory::json
