/*
 * Implements the dynamically typed Value that the codec reads and writes, and the ValueMap it can
 * hold. A Value keeps one alternative in a variant, and type() is read from the variant's index;
 * the accessors check the type first and throw on a mismatch. ValueMap is a list of entries
 * searched from the front, keeping insertion order and unique keys through insert(). secureWipe
 * overwrites text and bytes in place, going down through lists and map values.
 */
#include "engine/value.h"

#include <stdexcept>

namespace quillory::engine {

// ---- ValueMap ----

ValueMap::ValueMap() = default;
// Goes through insert(), so when a key is repeated the last value wins but stays in the place of
// the first.
ValueMap::ValueMap(std::initializer_list<Entry> entries)
{
    for (const Entry& e : entries)
        insert(e.first, e.second);
}
ValueMap::ValueMap(const ValueMap&) = default;
ValueMap::ValueMap(ValueMap&&) noexcept = default;
ValueMap& ValueMap::operator=(const ValueMap&) = default;
ValueMap& ValueMap::operator=(ValueMap&&) noexcept = default;
ValueMap::~ValueMap() = default;

const Value* ValueMap::find(std::string_view key) const
{
    // Keys of other types are skipped, so they never match text. The result points into the
    // entries and may dangle after a later insert().
    for (const Entry& e : entries_) {
        if (e.first.isString() && e.first.toString() == key)
            return &e.second;
    }
    return nullptr;
}

const Value* ValueMap::find(const Value& key) const
{
    for (const Entry& e : entries_) {
        // Matches type as well as content: an int32 key 1 does not find an int64 key 1.
        if (e.first == key)
            return &e.second;
    }
    return nullptr;
}

void ValueMap::insert(Value key, Value value)
{
    for (Entry& e : entries_) {
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

std::size_t ValueMap::size() const { return entries_.size(); }
bool ValueMap::empty() const { return entries_.empty(); }
std::vector<ValueMap::Entry>::const_iterator ValueMap::begin() const { return entries_.begin(); }
std::vector<ValueMap::Entry>::const_iterator ValueMap::end() const { return entries_.end(); }
// Gives write access for changes in place, as secureWipe does. Changing keys through it bypasses
// the uniqueness that insert() keeps.
std::vector<ValueMap::Entry>& ValueMap::entries() { return entries_; }
// Order counts: two maps with the same entries inserted in a different order are not equal.
bool ValueMap::operator==(const ValueMap& other) const { return entries_ == other.entries_; }

// ---- Value ----

Value::Value() = default;
Value::Value(std::nullptr_t) {}
Value::Value(bool v) : data_(v) {}
Value::Value(int v) : data_(static_cast<std::int32_t>(v)) {}
// A long always becomes int64, even on platforms where it has 32 bits, so the encoded type does
// not vary between them.
Value::Value(long v) : data_(static_cast<std::int64_t>(v)) {}
Value::Value(long long v) : data_(static_cast<std::int64_t>(v)) {}
Value::Value(double v) : data_(v) {}
// A null char pointer gives an empty string, not a null value; the literal nullptr picks the
// overload above and gives null.
Value::Value(const char* utf8) : data_(std::string(utf8 ? utf8 : "")) {}
Value::Value(std::string utf8) : data_(std::move(utf8)) {}
Value::Value(std::string_view utf8) : data_(std::string(utf8)) {}
Value::Value(const QString& text) : data_(text.toStdString()) {}
Value::Value(ValueList list) : data_(std::move(list)) {}
Value::Value(ValueMap map) : data_(std::move(map)) {}

Value Value::bytes(QByteArray data)
{
    Value v;
    v.data_ = std::move(data);
    return v;
}

// Relies on the Type enumerators being in the same order as the variant's alternatives; reordering
// one without the other would mislabel every value.
Value::Type Value::type() const { return static_cast<Type>(data_.index()); }

namespace {
const char* typeName(Value::Type t)
{
    switch (t) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "bool";
    case Value::Type::Int32: return "int32";
    case Value::Type::Int64: return "int64";
    case Value::Type::Double: return "double";
    case Value::Type::String: return "string";
    case Value::Type::Bytes: return "bytes";
    case Value::Type::List: return "list";
    case Value::Type::Map: return "map";
    }
    return "?";
}

[[noreturn]] void wrongType(Value::Type have, const char* want)
{
    // Derives from std::exception, so a channel handler that asks for the wrong type and does not
    // catch this is answered with an error by MethodChannel.
    throw std::logic_error(std::string("value is ") + typeName(have) + ", not " + want);
}
} // namespace

bool Value::toBool() const
{
    if (!isBool())
        wrongType(type(), "bool");
    return std::get<bool>(data_);
}

std::int32_t Value::toInt32() const
{
    // Does not narrow: an int64 is refused here even if its number would fit.
    if (!isInt32())
        wrongType(type(), "int32");
    return std::get<std::int32_t>(data_);
}

std::int64_t Value::toInt64() const
{
    // Widens an int32, so callers that accept any integer can use this accessor alone.
    if (isInt32())
        return std::get<std::int32_t>(data_);
    if (!isInt64())
        wrongType(type(), "integer");
    return std::get<std::int64_t>(data_);
}

double Value::toDouble() const
{
    if (!isDouble())
        wrongType(type(), "double");
    return std::get<double>(data_);
}

const std::string& Value::toString() const
{
    if (!isString())
        wrongType(type(), "string");
    return std::get<std::string>(data_);
}

// The mutable form lets decodeMethodCall move the name out and secureWipe overwrite the text in
// place.
std::string& Value::toString()
{
    if (!isString())
        wrongType(type(), "string");
    return std::get<std::string>(data_);
}

QString Value::toQString() const
{
    const std::string& s = toString();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

const QByteArray& Value::toBytes() const
{
    if (!isBytes())
        wrongType(type(), "bytes");
    return std::get<QByteArray>(data_);
}

const ValueList& Value::toList() const
{
    if (!isList())
        wrongType(type(), "list");
    return std::get<ValueList>(data_);
}

const ValueMap& Value::toMap() const
{
    if (!isMap())
        wrongType(type(), "map");
    return std::get<ValueMap>(data_);
}

ValueMap& Value::toMap()
{
    if (!isMap())
        wrongType(type(), "map");
    return std::get<ValueMap>(data_);
}

// Unlike the accessors it does not throw on a wrong type: null means either not a map or no such
// key.
const Value* Value::find(std::string_view key) const
{
    if (!isMap())
        return nullptr;
    return std::get<ValueMap>(data_).find(key);
}

bool Value::operator==(const Value& other) const { return data_ == other.data_; }

// Used in the codec's error messages. Strings and bytes show their length but not their content,
// so a list of int32 1 and "ab" reads "[int32 1, string of 2 bytes]".
std::string Value::describe() const
{
    switch (type()) {
    case Type::Null: return "null";
    case Type::Bool: return toBool() ? "true" : "false";
    case Type::Int32: return "int32 " + std::to_string(toInt32());
    case Type::Int64: return "int64 " + std::to_string(toInt64());
    case Type::Double: return "double " + std::to_string(toDouble());
    case Type::String: return "string of " + std::to_string(toString().size()) + " bytes";
    case Type::Bytes: return "bytes of " + std::to_string(toBytes().size());
    case Type::List: {
        std::string out = "[";
        for (const Value& v : toList())
            out += (out.size() > 1 ? ", " : "") + v.describe();
        return out + "]";
    }
    case Type::Map: {
        std::string out = "{";
        for (const auto& [k, v] : toMap())
            out += (out.size() > 1 ? ", " : "") + k.describe() + ": " + v.describe();
        return out + "}";
    }
    }
    return "?";
}

void secureWipe(std::string& text)
{
    // Writes through a volatile pointer have to be carried out; plain writes just before clear()
    // could be optimized away as unused.
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

void secureWipe(Value& value)
{
    switch (value.type()) {
    case Value::Type::String: secureWipe(value.toString()); break;
    case Value::Type::Bytes: {
        QByteArray& b = std::get<QByteArray>(value.data_);
        // Writing to a shared buffer would first detach it, so the zeros would land in a fresh
        // copy. A shared buffer is therefore just released, and its other holders keep their
        // content.
        if (b.isDetached()) {
            volatile char* p = b.data();
            for (qsizetype i = 0; i < b.size(); ++i)
                p[i] = 0;
        }
        b.clear();
        break;
    }
    case Value::Type::List:
        for (Value& item : std::get<ValueList>(value.data_))
            secureWipe(item);
        break;
    case Value::Type::Map:
        // Values are wiped and keys are left; the map keeps its entries, with wiped strings and
        // bytes now empty.
        for (auto& entry : std::get<ValueMap>(value.data_).entries())
            secureWipe(entry.second);
        break;
    // Null, bool and number values are left unchanged.
    default: break;
    }
}

} // namespace quillory::engine
