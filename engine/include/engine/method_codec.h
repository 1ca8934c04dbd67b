#pragma once
// The engine's standard method encoding: how values, method calls and their
// replies travel as bytes on a channel.
//
// Value: one type byte, then the payload (integers and doubles little-endian,
// sizes as unsigned LEB128 of at most 5 bytes, minimal form):
//   0x00 null | 0x01 true | 0x02 false | 0x03 int32 (4 bytes) | 0x04 int64 (8 bytes)
//   0x05 double (8 bytes, IEEE 754) | 0x06 string (size, UTF-8 bytes)
//   0x07 bytes (size, bytes) | 0x08 list (count, values) | 0x09 map (count, key, value...)
// Method call: the method name as a string value, then the argument value.
// Reply: 0x00 then the result value (success); 0x01 then the code (string), the
// message (string or null) and the details (any value) (error); no bytes at all
// means the method is not implemented.
//
// Decoding is strict: truncated data, unknown type bytes, invalid UTF-8, sizes
// past the end, nesting deeper than 64 levels and bytes after the end all fail
// with a CodecError naming what was wrong and where.

#include "engine/value.h"

#include <QByteArray>

#include <stdexcept>
#include <string>

namespace quillory::engine {

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MethodCall {
    std::string method;
    Value arguments;
};

// What the caller of a method receives.
struct MethodReply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    Value value;          // Success: the result
    std::string code;     // Error: the error code
    std::string message;  // Error: the message (empty when none was sent)
    Value details;        // Error: the details

    bool isSuccess() const { return kind == Kind::Success; }
    bool isError() const { return kind == Kind::Error; }
    bool isNotImplemented() const { return kind == Kind::NotImplemented; }

    static MethodReply success(Value value);
    static MethodReply error(std::string code, std::string message, Value details = {});
    static MethodReply notImplemented();
};

class MethodCodec {
public:
    static QByteArray encodeValue(const Value& value);
    static Value decodeValue(const QByteArray& bytes);

    static QByteArray encodeMethodCall(const MethodCall& call);
    static MethodCall decodeMethodCall(const QByteArray& bytes);

    static QByteArray encodeSuccess(const Value& result);
    static QByteArray encodeError(const std::string& code, const std::string& message, const Value& details = {});
    static QByteArray encodeNotImplemented() { return {}; }
    static MethodReply decodeReply(const QByteArray& bytes);

    static constexpr int maxDepth = 64;
};

} // namespace quillory::engine
