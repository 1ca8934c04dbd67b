#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillory {

// Every stored and wire form keeps its key order and its number forms
// (1 vs 1.0), so the ordered variant is the one JSON type of the application.
using Json = nlohmann::ordered_json;

// A JSON text that cannot be read, or a value of the wrong type. The message
// is readable and names the key where there is one.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A present value of the wrong type (or out of range for the reader): a
// program-side fault of the data, never cured by reading again.
class JsonTypeError : public JsonError {
public:
    using JsonError::JsonError;
};

namespace json {

// Deepest nesting accepted from outside; deeper input fails cleanly instead
// of exhausting the stack.
inline constexpr int kMaxDepth = 512;

// Parses a complete JSON text: strict UTF-8 (also in escapes: no lone
// surrogates), nesting at most kMaxDepth, no trailing content, no integer
// beyond 64 bits and no real beyond a double (both would come back changed).
// Integers stay integers and reals stay reals. Throws JsonError.
Json parse(std::string_view bytes);
Json parse(const QByteArray& bytes);
Json parse(const char* text); // a literal: neither overload above would be preferred

// Compact form in key order, UTF-8.
std::string dump(const Json& value);
QByteArray dumpBytes(const Json& value);

// Pretty form with a two-space indent (log data, debug output).
QString dumpIndented(const Json& value);

inline QString toQString(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string toStd(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

// The JSON type's name as it reads in messages: "string", "number", ...
const char* typeName(const Json& value);

// True when the key is absent or holds null ("missing").
bool isMissing(const Json& object, std::string_view key);

// Strict readers over an object. A missing key gives none; a present value of
// another type throws JsonError naming the key.
std::optional<QString> optString(const Json& object, std::string_view key);
std::optional<double> optNumber(const Json& object, std::string_view key);
// An integer; a real only when it is whole (2.0). Out of range or 2.5: JsonTypeError.
std::optional<std::int64_t> optInteger(const Json& object, std::string_view key);
std::optional<bool> optBool(const Json& object, std::string_view key);
const Json* optObject(const Json& object, std::string_view key);
const Json* optArray(const Json& object, std::string_view key);

// Required readers: like the above, and a missing key (or null) throws
// JsonTypeError "\"key\" is missing".
QString requireString(const Json& object, std::string_view key);
std::int64_t requireInteger(const Json& object, std::string_view key);
bool requireBool(const Json& object, std::string_view key);
const Json& requireObject(const Json& object, std::string_view key);
const Json& requireArray(const Json& object, std::string_view key);

// Lenient readers: a missing key or any other type gives the fallback.
QString stringOr(const Json& object, std::string_view key, const QString& fallback = {});
double numberOr(const Json& object, std::string_view key, double fallback);
bool boolOr(const Json& object, std::string_view key, bool fallback);

// The text form of a scalar as a list entry reads it: a string as is, a
// number in decimal, true/false, null as "null"; other values as compact JSON.
QString scalarText(const Json& value);

// Integer vs real is kept on writing: a real is written with a fraction.
inline Json real(double value) { return Json(value); }

Json fromStringList(const QStringList& list);

} // namespace json
} // namespace quillory
