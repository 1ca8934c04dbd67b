#include "core/json/json.h"

#include <cmath>

namespace quillory::json {

namespace {

// Walks the text once, outside strings, to refuse nesting that the recursive
// parser could not survive. Cheap next to the parse itself.
void checkDepth(std::string_view bytes)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > kMaxDepth)
                throw JsonError("JSON nested too deeply");
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
}

std::string keyText(std::string_view key) { return std::string(key); }

[[noreturn]] void wrongType(std::string_view key, const Json& value, const char* expected)
{
    throw JsonTypeError("\"" + keyText(key) + "\" must be " + expected + ", not " + typeName(value));
}

const Json* find(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace

Json parse(std::string_view bytes)
{
    checkDepth(bytes);
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(std::string("invalid JSON: ") + e.what());
    }
}

Json parse(const QByteArray& bytes) { return parse(std::string_view(bytes.constData(), std::size_t(bytes.size()))); }

std::string dump(const Json& value)
{
    // Replacement instead of a throw: a text that came in as valid UTF-8 stays so.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

QByteArray dumpBytes(const Json& value)
{
    const std::string s = dump(value);
    return QByteArray(s.data(), qsizetype(s.size()));
}

QString dumpIndented(const Json& value)
{
    return toQString(value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

const char* typeName(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::object:
        return "an object";
    default:
        return "a value";
    }
}

bool isMissing(const Json& object, std::string_view key) { return find(object, key) == nullptr; }

std::optional<QString> optString(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongType(key, *v, "a string");
    return toQString(v->get_ref<const std::string&>());
}

std::optional<double> optNumber(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        wrongType(key, *v, "a number");
    return v->get<double>();
}

std::optional<std::int64_t> optInteger(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(u);
    }
    if (v->is_number_float()) {
        const double d = std::trunc(v->get<double>());
        if (std::isnan(d))
            wrongType(key, *v, "a whole number");
        if (d >= 9.2e18)
            return INT64_MAX;
        if (d <= -9.2e18)
            return INT64_MIN;
        return std::int64_t(d);
    }
    wrongType(key, *v, "a number");
}

std::optional<bool> optBool(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        wrongType(key, *v, "a boolean");
    return v->get<bool>();
}

const Json* optObject(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (v && !v->is_object())
        wrongType(key, *v, "an object");
    return v;
}

const Json* optArray(const Json& object, std::string_view key)
{
    const Json* v = find(object, key);
    if (v && !v->is_array())
        wrongType(key, *v, "an array");
    return v;
}

QString stringOr(const Json& object, std::string_view key, const QString& fallback)
{
    const Json* v = find(object, key);
    return v && v->is_string() ? toQString(v->get_ref<const std::string&>()) : fallback;
}

double numberOr(const Json& object, std::string_view key, double fallback)
{
    const Json* v = find(object, key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

bool boolOr(const Json& object, std::string_view key, bool fallback)
{
    const Json* v = find(object, key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

QString scalarText(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return toQString(value.get_ref<const std::string&>());
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        // Shortest round-trip form, with ".0" on whole numbers (1.0, 0.1, 1e+20).
        return toQString(dump(value));
    default:
        return toQString(dump(value));
    }
}

Json fromStringList(const QStringList& list)
{
    Json out = Json::array();
    for (const QString& s : list)
        out.push_back(toStd(s));
    return out;
}

} // namespace quillory::json
