#include "features/agent/chat/chat_archive_layout.h"

#include "core/json/json_scanner.h"

namespace quillory {

namespace {

// Notes a message's "createdAt" and its properties' "id" while the scanner
// steps past the message object: the last name read at the message's own
// level and inside its properties says what a text is.
class MessageHints {
public:
    explicit MessageHints(ChatArchiveLayout::Item& item) : item_(item) {}

    void key(std::string_view raw, std::string_view open)
    {
        if (open.size() == 1)
            key1_ = own(raw);
        else if (open.size() == 2)
            key2_ = own(raw);
    }

    void text(std::string_view raw, std::string_view open)
    {
        if (open[0] != '{')
            return;
        if (open.size() == 1 && key1_ == "createdAt")
            item_.createdAt = own(raw);
        else if (open.size() == 2 && open[1] == '{' && key1_ == "props" && key2_ == "id")
            item_.id = own(raw);
    }

    void opened(std::string_view open)
    {
        if (open.size() == 2)
            key2_ = {};
    }

private:
    // Only a text without escapes is its own value.
    static std::string_view own(std::string_view raw)
    {
        return raw.find('\\') == std::string_view::npos ? raw : std::string_view();
    }

    ChatArchiveLayout::Item& item_;
    std::string_view key1_;
    std::string_view key2_;
};

// From just past the messages' '[' to its ']', each message's place noted.
bool readItems(json::TextScanner& s, std::vector<ChatArchiveLayout::Item>& items)
{
    s.skipSpace();
    if (s.atEnd())
        return false;
    if (s.peek() == ']')
        return true;
    for (;;) {
        s.skipSpace();
        ChatArchiveLayout::Item item;
        item.begin = s.at();
        if (!s.skipValue(MessageHints(item)))
            return false;
        item.end = s.at();
        items.push_back(item);
        s.skipSpace();
        if (s.atEnd())
            return false;
        if (s.peek() == ']')
            return true;
        if (s.peek() != ',')
            return false;
        s.step();
    }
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
            if (!readItems(s, layout.items))
                return std::nullopt;
            arrayClose = s.at();
            s.step();
        } else if (!s.skipValue()) {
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
