#pragma once
// The values that method channels carry: null, bool, 32- and 64-bit integers,
// doubles, UTF-8 strings, bytes, lists and maps (any value as key, kept in
// insertion order).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillory::engine {

class Value;
using ValueList = std::vector<Value>;

// A map of values. Keys may be any value; a key appears at most once (insert
// replaces). Entries keep the order in which they were first inserted, so an
// encoded map always has the same bytes.
class ValueMap {
public:
    using Entry = std::pair<Value, Value>;

    ValueMap();
    ValueMap(std::initializer_list<Entry> entries);
    ValueMap(const ValueMap&);
    ValueMap(ValueMap&&) noexcept;
    ValueMap& operator=(const ValueMap&);
    ValueMap& operator=(ValueMap&&) noexcept;
    ~ValueMap();

    // The value under a string key, or nullptr.
    const Value* find(std::string_view key) const;
    const Value* find(const char* key) const { return find(std::string_view(key)); }
    const Value* find(const Value& key) const;
    void insert(Value key, Value value);
    std::size_t size() const;
    bool empty() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;
    // Entries for in-place changes (e.g. wiping a secret before release).
    std::vector<Entry>& entries();

    bool operator==(const ValueMap& other) const;

private:
    std::vector<Entry> entries_;
};

class Value {
public:
    enum class Type : std::uint8_t { Null, Bool, Int32, Int64, Double, String, Bytes, List, Map };

    Value();
    Value(std::nullptr_t);
    Value(bool v);
    Value(int v);
    Value(long v);
    Value(long long v);
    Value(double v);
    Value(const char* utf8);
    Value(std::string utf8);
    Value(std::string_view utf8);
    Value(const QString& text);
    Value(ValueList list);
    Value(ValueMap map);
    // Bytes need the named form: a QByteArray is not text.
    static Value bytes(QByteArray data);

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt32() const { return type() == Type::Int32; }
    bool isInt64() const { return type() == Type::Int64; }
    // Either integer width.
    bool isInteger() const { return isInt32() || isInt64(); }
    bool isDouble() const { return type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isBytes() const { return type() == Type::Bytes; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Typed access; each throws std::logic_error when the value has another type.
    bool toBool() const;
    std::int32_t toInt32() const;
    // Either integer width, widened.
    std::int64_t toInt64() const;
    double toDouble() const;
    const std::string& toString() const;
    std::string& toString();
    QString toQString() const;
    const QByteArray& toBytes() const;
    const ValueList& toList() const;
    const ValueMap& toMap() const;
    ValueMap& toMap();

    // For a map: the value under a string key, or nullptr (also when this is not a map).
    const Value* find(std::string_view key) const;

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // A short readable form for test failures and debug lines: strings are
    // shown by length only, so printing a value never shows a secret.
    std::string describe() const;

private:
    friend void secureWipe(Value& value);
    std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, QByteArray, ValueList, ValueMap>
        data_;
};

// Overwrites every string and byte array inside the value (map keys aside)
// with zeros and empties it, so that a secret does not linger in freed memory.
// Byte arrays shared with another owner are only emptied.
void secureWipe(Value& value);
void secureWipe(std::string& text);

} // namespace quillory::engine
