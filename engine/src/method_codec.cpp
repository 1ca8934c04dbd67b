/*
 * Encodes values, method calls and replies as bytes and decodes them strictly. Every value is a
 * tag byte followed by its payload, with lists and maps nesting further values; a call is two
 * values in a row, and a reply is an envelope byte with one or three values after it. Writer
 * appends to a buffer and Reader walks one with a single position, both recursing with a depth
 * limit. Decoding must use up the whole input, and violations throw CodecError, with the byte
 * position in most cases.
 */
#include "engine/method_codec.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace quillory::engine {

namespace {

// First byte of every encoded value. A bool has its value in the tag, so it and null take one byte
// with no payload.
enum Tag : std::uint8_t {
    tagNull = 0x00,
    tagTrue = 0x01,
    tagFalse = 0x02,
    tagInt32 = 0x03,
    tagInt64 = 0x04,
    tagDouble = 0x05,
    tagString = 0x06,
    tagBytes = 0x07,
    tagList = 0x08,
    tagMap = 0x09,
};

// First byte of a non-empty reply. An empty reply has no envelope and means not implemented.
constexpr std::uint8_t envelopeSuccess = 0x00;
constexpr std::uint8_t envelopeError = 0x01;
// Limit on any length or element count, applied by both Writer and Reader.
constexpr std::uint32_t maxSize = 0x7fffffff;

// Borrows the output buffer, which must outlive it. An exception leaves the buffer half written,
// so the encode methods build into a local one that is discarded with the exception.
class Writer {
public:
    explicit Writer(QByteArray& out) : out_(out) {}

    void byte(std::uint8_t b) { out_.append(static_cast<char>(b)); }

    void size(std::size_t n)
    {
        if (n > maxSize)
            throw CodecError("value too large to encode: " + std::to_string(n) + " elements or bytes");
        auto v = static_cast<std::uint32_t>(n);
        // Writes seven bits per byte, lowest first, with the high bit set while more follow: 300
        // becomes 0xac 0x02. The loop tests at its end so that 0 still writes one byte.
        do {
            std::uint8_t b = v & 0x7f;
            v >>= 7;
            if (v)
                b |= 0x80;
            byte(b);
        } while (v);
    }

    template <typename T> void little(T v)
    {
        // The bits pass through a 64-bit integer so that one loop serves integers and doubles. On
        // a little-endian host int32 258 is written as 02 01 00 00.
        std::uint64_t u = 0;
        std::memcpy(&u, &v, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T); ++i)
            byte(static_cast<std::uint8_t>(u >> (8 * i)));
    }

    void raw(const char* data, std::size_t n) { out_.append(data, static_cast<qsizetype>(n)); }

    void value(const Value& v, int depth)
    {
        // The outermost value has depth 0 and each list or map adds one, so a value at exactly
        // maxDepth is still accepted. The limit also bounds the recursion.
        if (depth > MethodCodec::maxDepth)
            throw CodecError("value nested deeper than " + std::to_string(MethodCodec::maxDepth) + " levels");
        switch (v.type()) {
        case Value::Type::Null: byte(tagNull); break;
        case Value::Type::Bool: byte(v.toBool() ? tagTrue : tagFalse); break;
        case Value::Type::Int32: byte(tagInt32); little<std::int32_t>(v.toInt32()); break;
        case Value::Type::Int64: byte(tagInt64); little<std::int64_t>(v.toInt64()); break;
        case Value::Type::Double: byte(tagDouble); little<double>(v.toDouble()); break;
        case Value::Type::String:
            byte(tagString);
            size(v.toString().size());
            raw(v.toString().data(), v.toString().size());
            break;
        case Value::Type::Bytes:
            byte(tagBytes);
            size(static_cast<std::size_t>(v.toBytes().size()));
            raw(v.toBytes().constData(), static_cast<std::size_t>(v.toBytes().size()));
            break;
        case Value::Type::List:
            byte(tagList);
            size(v.toList().size());
            for (const Value& item : v.toList())
                value(item, depth + 1);
            break;
        case Value::Type::Map:
            byte(tagMap);
            // Counts pairs, not values; a map of three entries is followed by six values, key
            // before item, in the map's own order.
            size(v.toMap().size());
            for (const auto& [key, item] : v.toMap()) {
                value(key, depth + 1);
                value(item, depth + 1);
            }
            break;
        }
    }

private:
    QByteArray& out_;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const unsigned char* s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // The bytes 0xc0 and 0xc1 are left out because they could only start overlong forms; a
        // stray continuation byte, 0x80 to 0xbf, also ends in the final branch.
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end never
        // reads past n.
        if (i + len > n)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        // The lead byte alone does not exclude these: e0 9f bf decodes to 0x7ff, which fits in two
        // bytes, and f4 90 80 80 decodes to 0x110000, above the limit.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)))
            return false;
        // For example ed a0 80, which decodes to 0xd800.
        if (cp >= 0xd800 && cp <= 0xdfff)
            return false;
        i += len;
    }
    return true;
}

// Walks bytes it does not own, so the QByteArray must outlive it unchanged. The position never
// passes the size, because each read is preceded by need().
class Reader {
public:
    explicit Reader(const QByteArray& in)
        : data_(reinterpret_cast<const unsigned char*>(in.constData())), size_(static_cast<std::size_t>(in.size()))
    {
    }

    std::size_t offset() const { return pos_; }
    bool atEnd() const { return pos_ == size_; }

    [[noreturn]] void fail(const std::string& what, std::size_t at) const
    {
        throw CodecError(what + " at byte " + std::to_string(at));
    }

    void need(std::size_t n, const char* what) const
    {
        // Compares with what is left instead of adding n to the position. The subtraction cannot
        // wrap since the position is at most the size, whereas a sum with a huge n could.
        if (size_ - pos_ < n)
            fail(std::string("truncated ") + what + ": needs " + std::to_string(n) + " bytes, " +
                     std::to_string(size_ - pos_) + " left",
                 pos_);
    }

    std::uint8_t byte(const char* what)
    {
        need(1, what);
        return data_[pos_++];
    }

    std::size_t size(const char* what)
    {
        const std::size_t start = pos_;
        // Five groups of seven bits make 35 bits, more than 32 can hold, so the sum is kept in 64
        // bits until the range check.
        std::uint64_t v = 0;
        for (int i = 0; i < 5; ++i) {
            std::uint8_t b = byte(what);
            v |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) {
                // A zero last byte adds nothing: 0x80 0x00 would be a second way to write 0.
                // Refusing it leaves one encoding for each size.
                if (i > 0 && b == 0)
                    fail(std::string("size of ") + what + " not in its shortest form", start);
                if (v > maxSize)
                    fail(std::string("size of ") + what + " too large", start);
                return static_cast<std::size_t>(v);
            }
        }
        fail(std::string("size of ") + what + " longer than 5 bytes", start);
    }

    template <typename T> T little(const char* what)
    {
        // One check covers the whole loop below, which indexes the data directly.
        need(sizeof(T), what);
        std::uint64_t u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
        pos_ += sizeof(T);
        T v;
        std::memcpy(&v, &u, sizeof(T));
        return v;
    }

    Value value(int depth)
    {
        // Remembered so that errors about the depth, the tag or the text point at the value's
        // first byte, not at where reading stopped.
        const std::size_t start = pos_;
        if (depth > MethodCodec::maxDepth)
            fail("value nested deeper than " + std::to_string(MethodCodec::maxDepth) + " levels", start);
        const std::uint8_t tag = byte("value");
        switch (tag) {
        case tagNull: return Value();
        case tagTrue: return Value(true);
        case tagFalse: return Value(false);
        case tagInt32: return Value(static_cast<int>(little<std::int32_t>("int32")));
        case tagInt64: return Value(static_cast<long long>(little<std::int64_t>("int64")));
        case tagDouble: return Value(little<double>("double"));
        case tagString: {
            const std::size_t n = size("string");
            // Must come before validUtf8, which trusts n and reads the data directly.
            need(n, "string");
            if (!validUtf8(data_ + pos_, n))
                fail("string is not valid UTF-8", start);
            std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
            pos_ += n;
            return Value(std::move(s));
        }
        case tagBytes: {
            const std::size_t n = size("bytes");
            need(n, "bytes");
            QByteArray b(reinterpret_cast<const char*>(data_ + pos_), static_cast<qsizetype>(n));
            pos_ += n;
            return Value::bytes(std::move(b));
        }
        case tagList: {
            const std::size_t n = size("list");
            // Every element takes at least one byte: a count past the end is
            // caught before anything is reserved.
            need(n, "list");
            ValueList list;
            list.reserve(n);
            for (std::size_t i = 0; i < n; ++i)
                list.push_back(value(depth + 1));
            return Value(std::move(list));
        }
        case tagMap: {
            const std::size_t n = size("map");
            // Each entry needs at least two bytes, one for the key and one for the item. With 3
            // bytes left and a count of 2, 3 / 2 = 1 is below 2, so need(4) throws; whenever this
            // test holds, need() fails.
            if ((size_ - pos_) / 2 < n)
                need(2 * n, "map");
            ValueMap map;
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t keyAt = pos_;
                // Key and item are read in separate statements because both advance the position,
                // and the evaluation order of arguments in one call is not fixed.
                Value key = value(depth + 1);
                Value item = value(depth + 1);
                // insert() would quietly replace the earlier item, so a repeated key has to be
                // caught first.
                if (map.find(key))
                    fail("map key repeated", keyAt);
                map.insert(std::move(key), std::move(item));
            }
            return Value(std::move(map));
        }
        default: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", tag);
            fail(std::string("unknown type byte ") + hex, start);
        }
        }
    }

    void end(const char* what) const
    {
        // Without this check, bytes left after a complete value would be ignored.
        if (!atEnd())
            fail(std::to_string(size_ - pos_) + " unexpected bytes after the " + what, pos_);
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace

MethodReply MethodReply::success(Value value)
{
    MethodReply r;
    r.kind = Kind::Success;
    r.value = std::move(value);
    return r;
}

MethodReply MethodReply::error(std::string code, std::string message, Value details)
{
    MethodReply r;
    r.kind = Kind::Error;
    r.code = std::move(code);
    r.message = std::move(message);
    r.details = std::move(details);
    return r;
}

// No field is set: the default-constructed reply stands for this outcome.
MethodReply MethodReply::notImplemented() { return MethodReply(); }

QByteArray MethodCodec::encodeValue(const Value& value)
{
    QByteArray out;
    Writer(out).value(value, 0);
    return out;
}

Value MethodCodec::decodeValue(const QByteArray& bytes)
{
    Reader r(bytes);
    Value v = r.value(0);
    // The input must be exactly one value, so empty input fails in value() and a second value
    // fails here.
    r.end("value");
    return v;
}

QByteArray MethodCodec::encodeMethodCall(const MethodCall& call)
{
    QByteArray out;
    Writer w(out);
    // The method name is written as an ordinary string value. A call of "ping" with null arguments
    // is 06 04 70 69 6e 67 00.
    w.value(Value(call.method), 0);
    w.value(call.arguments, 0);
    return out;
}

MethodCall MethodCodec::decodeMethodCall(const QByteArray& bytes)
{
    Reader r(bytes);
    // Reported here for a clearer message than the truncated value error that value() would give.
    if (r.atEnd())
        throw CodecError("empty method call");
    Value method = r.value(0);
    if (!method.isString())
        throw CodecError("method name is " + method.describe() + ", not a string");
    // Arguments are not optional on the wire; a call without any still carries the null tag.
    if (r.atEnd())
        throw CodecError("method call without its argument value at byte " + std::to_string(r.offset()));
    Value arguments = r.value(0);
    r.end("method call");
    return MethodCall{std::move(method.toString()), std::move(arguments)};
}

QByteArray MethodCodec::encodeSuccess(const Value& result)
{
    QByteArray out;
    Writer w(out);
    w.byte(envelopeSuccess);
    w.value(result, 0);
    return out;
}

QByteArray MethodCodec::encodeError(const std::string& code, const std::string& message, const Value& details)
{
    QByteArray out;
    Writer w(out);
    w.byte(envelopeError);
    w.value(Value(code), 0);
    // An empty message travels as null, and decodeReply turns null back into an empty string, so
    // the receiver sees the same text.
    w.value(message.empty() ? Value() : Value(message), 0);
    w.value(details, 0);
    return out;
}

MethodReply MethodCodec::decodeReply(const QByteArray& bytes)
{
    // Also what BinaryReply delivers when it is dropped unanswered, or when no handler is set on
    // the channel.
    if (bytes.isEmpty())
        return MethodReply::notImplemented();
    Reader r(bytes);
    const std::uint8_t envelope = r.byte("reply");
    if (envelope == envelopeSuccess) {
        Value v = r.value(0);
        r.end("reply");
        return MethodReply::success(std::move(v));
    }
    if (envelope == envelopeError) {
        Value code = r.value(0);
        if (!code.isString())
            throw CodecError("error code is " + code.describe() + ", not a string");
        Value message = r.value(0);
        if (!message.isString() && !message.isNull())
            throw CodecError("error message is " + message.describe() + ", not a string or null");
        // Details are required even when there are none, in which case a null value stands in
        // their place.
        Value details = r.value(0);
        r.end("reply");
        return MethodReply::error(std::move(code.toString()), message.isNull() ? std::string() : message.toString(),
                                  std::move(details));
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", envelope);
    throw CodecError(std::string("unknown reply envelope ") + hex + " at byte 0");
}

} // namespace quillory::engine
