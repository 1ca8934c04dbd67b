#include "features/agent/domain/agent_event_parser.h"

#include <cstdint>
#include <cstring>

namespace quillory {

namespace {

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Blank means nothing but white space, Unicode spaces included.
bool isBlank(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && isAsciiSpace(line[i]))
        ++i;
    if (i == line.size())
        return true;
    if (static_cast<unsigned char>(line[i]) < 0x80)
        return false; // the common case: the line starts with '{' or another ASCII character
    return json::toQString(std::string(line)).trimmed().isEmpty();
}

QString requiredString(const Json& object, std::string_view key)
{
    if (auto value = json::optString(object, key))
        return *value;
    throw JsonError("\"" + std::string(key) + "\" is missing");
}

// "arguments", "props" and "audit" of any other type are not errors. Taken
// out of the line's object, which is dropped after: a tool call's arguments
// or a card's properties are not copied node by node.
Json takeObjectOrEmpty(Json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it != object.end() && it->is_object())
        return std::move(*it);
    return Json::object();
}

// A text delta as the service writes it, {"type":"text","text":"..."} with
// no space, no other key and no escape in its text: its text, read without
// building the line's JSON (most of a run's lines are these). Any other line,
// also a broken one, is left to the full parser.
std::optional<std::string_view> plainTextDelta(std::string_view line)
{
    constexpr std::string_view head = R"({"type":"text","text":")";
    constexpr std::string_view tail = R"("})";
    if (line.size() < head.size() + tail.size() || line.substr(0, head.size()) != head
        || line.substr(line.size() - tail.size()) != tail)
        return std::nullopt;
    const std::string_view text = line.substr(head.size(), line.size() - head.size() - tail.size());
    for (const char c : text) {
        // A quote, an escape or a control character (which JSON refuses raw).
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return std::nullopt;
    }
    // Broken UTF-8 is for the parser to refuse, as on any other line.
    if (!isValidUtf8(text))
        return std::nullopt;
    return text;
}

} // namespace

std::optional<AgentEvent> parseAgentEventLine(std::string_view line, const QString& unknownErrorText)
{
    return parseAgentEventLine(line, std::function<QString()>([&unknownErrorText] { return unknownErrorText; }));
}

std::optional<AgentEvent> parseAgentEventLine(std::string_view line, const std::function<QString()>& unknownErrorText)
{
    if (isBlank(line))
        return std::nullopt;
    if (const std::optional<std::string_view> text = plainTextDelta(line))
        return AgentTextDelta{QString::fromUtf8(text->data(), qsizetype(text->size()))};
    Json object = json::parse(line);
    if (!object.is_object())
        throw JsonError(std::string("an event line must be a JSON object, not ") + json::typeName(object));
    const auto typeIt = object.find("type");
    if (typeIt == object.end() || !typeIt->is_string())
        return std::nullopt;
    const std::string& type = typeIt->get_ref<const std::string&>();

    if (type == "text")
        return AgentTextDelta{json::optString(object, "text").value_or(QString())};
    if (type == "status") {
        AgentStatusEvent status;
        status.label = json::optString(object, "label").value_or(QString());
        status.kind = json::optString(object, "kind").value_or(QString());
        status.detail = json::optString(object, "detail").value_or(QString());
        status.quiet = json::optBool(object, "quiet").value_or(false);
        return status;
    }
    if (type == "tool_call") {
        AgentToolCall call;
        call.id = requiredString(object, "id");
        call.name = requiredString(object, "name");
        call.arguments = takeObjectOrEmpty(object, "arguments");
        return call;
    }
    if (type == "ui") {
        AgentUiEvent ui;
        ui.component = requiredString(object, "component");
        ui.props = takeObjectOrEmpty(object, "props");
        return ui;
    }
    if (type == "evidence")
        return AgentEvidenceEvent{takeObjectOrEmpty(object, "audit")};
    if (type == "done")
        return AgentDone{};
    if (type == "error")
    {
        std::optional<QString> message = json::optString(object, "message");
        return AgentFailure{message ? *message : unknownErrorText()};
    }
    return std::nullopt;
}

bool isValidUtf8(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: most of a run's reply is ASCII.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace quillory
