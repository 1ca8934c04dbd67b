/*
 * Parses JSON text strictly, writes it back, and reads typed values out of objects. Parsing
 * streams the library's events through StrictBuilder, which either fills the document or throws
 * JsonError. The readers share find(), which treats an absent key, a null and a parent that is not
 * an object alike. On top of it the opt readers throw on a wrong type, the require readers also
 * throw on a missing value, and the Or readers fall back in both cases.
 */
#include "core/json/json.h"

#include <cmath>

namespace quillory::json {

namespace {

// Builds the document through the library's own DOM builder and checks on
// the way what the builder would let pass: nesting deeper than kMaxDepth
// (later recursive walks could exhaust the stack), an integer literal too
// large for 64 bits (the library would turn it into an inexact real) and a
// real too large for a double (it would be written back as null).
class StrictBuilder {
public:
    explicit StrictBuilder(Json& result) : dom_(result, true) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    // The library reports an integer literal beyond 64 bits as a real, and only its text still
    // shows what it was. So 18446744073709551616, one past the unsigned maximum, is refused, while
    // 1e20 has an exponent and passes as a real.
    bool number_float(Json::number_float_t v, const std::string& text)
    {
        if (text.find_first_of(".eE") == std::string::npos)
            throw JsonError("invalid JSON: the integer " + text + " does not fit in 64 bits");
        if (!std::isfinite(v))
            throw JsonError("invalid JSON: the number " + text + " is out of range");
        return dom_.number_float(v, text);
    }
    bool string(std::string& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n)
    {
        enter();
        return dom_.start_object(n);
    }
    bool key(std::string& k) { return dom_.key(k); }
    bool end_object()
    {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n)
    {
        enter();
        return dom_.start_array(n);
    }
    bool end_array()
    {
        --depth_;
        return dom_.end_array();
    }
    // Throws instead of returning false, so parse() needs no check of the result of sax_parse.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e)
    {
        throw JsonError(std::string("invalid JSON: ") + e.what());
    }

private:
    void enter()
    {
        // Objects and arrays share the counter, and each end event lowers it, so it measures
        // nesting and not the number of containers. Level 512 passes; level 513 throws before the
        // DOM builder sees it.
        if (++depth_ > kMaxDepth)
            throw JsonError("JSON nested too deeply");
    }
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
};

std::string keyText(std::string_view key) { return std::string(key); }

[[noreturn]] void wrongType(std::string_view key, const Json& value, const char* expected)
{
    throw JsonTypeError("\"" + keyText(key) + "\" must be " + expected + ", not " + typeName(value));
}

// The pointer leads into the object itself. It is good only while the object lives and is not
// changed: the ordered type keeps its members in a vector, so adding a key can move them.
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
    Json result;
    StrictBuilder builder(result);
    try {
        // Strict mode refuses content after the first value. A JsonError thrown by the builder is
        // not a library exception, so it passes the catch below with its message unchanged.
        Json::sax_parse(bytes.begin(), bytes.end(), &builder, nlohmann::json::input_format_t::json, /*strict=*/true);
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(std::string("invalid JSON: ") + e.what());
    }
    return result;
}

// A null pointer must not reach the string_view constructor, where it would be undefined
// behaviour.
Json parse(const char* text) { return parse(std::string_view(text ? text : "")); }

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

// The names carry their article because wrongType() puts them into a sentence, such as: "size"
// must be a number, not a string. The default covers the library's binary and discarded kinds.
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

// Integers are accepted too, but a double holds them exactly only up to 2^53: 9007199254740993
// comes back as 9007199254740992.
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
    // Tested before the signed case, because is_number_integer() is also true for unsigned values,
    // and the parser stores non-negative integers as unsigned. Without this branch
    // 9223372036854775808 would wrap to a negative number; here it is out of range.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(INT64_MAX))
            throw JsonTypeError("\"" + keyText(key) + "\" is out of range");
        return std::int64_t(u);
    }
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_number_float()) {
        // A real is accepted only when it is a whole number (2.0 from a
        // writer that knows no integers); 2.5 is not silently cut to 2.
        const double d = v->get<double>();
        if (std::trunc(d) != d)
            wrongType(key, *v, "a whole number");
        // The upper bound is 2^63 with >=, since INT64_MAX has no exact double and would round up
        // to 2^63. The lower bound -2^63 is itself a valid result. The test must precede the cast,
        // which is undefined for a value out of range; infinities pass the whole-number test and
        // are stopped here.
        if (d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            throw JsonTypeError("\"" + keyText(key) + "\" is out of range");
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

// A null result means missing; a wrong type has already thrown. The pointer follows the lifetime
// rule of find().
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

namespace {
[[noreturn]] void missing(std::string_view key) { throw JsonTypeError("\"" + keyText(key) + "\" is missing"); }
} // namespace

// A value of another type has thrown inside optString(), so an empty result here means absent,
// null or a parent that is not an object.
QString requireString(const Json& object, std::string_view key)
{
    auto v = optString(object, key);
    if (!v)
        missing(key);
    return *v;
}

std::int64_t requireInteger(const Json& object, std::string_view key)
{
    auto v = optInteger(object, key);
    if (!v)
        missing(key);
    return *v;
}

bool requireBool(const Json& object, std::string_view key)
{
    auto v = optBool(object, key);
    if (!v)
        missing(key);
    return *v;
}

const Json& requireObject(const Json& object, std::string_view key)
{
    const Json* v = optObject(object, key);
    if (!v)
        missing(key);
    return *v;
}

// Returns a reference into the object, so do not pass a temporary and keep the result.
const Json& requireArray(const Json& object, std::string_view key)
{
    const Json* v = optArray(object, key);
    if (!v)
        missing(key);
    return *v;
}

// Nothing is converted: a 5 under the key gives the fallback, not the text "5". Use this only
// where a malformed value may go unnoticed.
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
    // Kept apart from the signed case: 18446744073709551615 read as a signed 64-bit integer would
    // print as -1.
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
    // Starts as an explicit array so that an empty list gives [] and not null, which a default
    // Json would be.
    Json out = Json::array();
    for (const QString& s : list)
        out.push_back(toStd(s));
    return out;
}

} // namespace quillory::json
