/*
 * Pins the engine's binary message format from both sides: values, calls and replies are encoded
 * and decoded back, exact bytes are compared, and damaged input must raise CodecError with a
 * telling message. Type-checked access to values and their wiping are tested as well. One nested
 * sample serves the round trips and the truncation test. Damaged values run as a parameterised
 * test, while damaged calls and replies loop over tables of their own.
 */
#include "engine/method_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillory::engine;

namespace {

// fromHex() skips characters that are not hex digits, so a slip in a table gives shorter bytes,
// not an error.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

Value nested()
{
    // The length 3 is passed because the first byte is zero and would end a plain C string at
    // once.
    ValueMap inner{{"bytes", Value::bytes(QByteArray("\x00\xff\x10", 3))}, {"empty", ValueList{}}};
    // 1LL << 40 does not fit in 32 bits, the text has characters of two, three and four UTF-8
    // bytes, and one key is an integer.
    ValueMap outer{
        {"name", "Quillory"},
        {"list", ValueList{Value(), true, false, 7, 1LL << 40, 2.5, "è€😀", Value(inner)}},
        {Value(3), "integer key"},
        {"map", ValueMap{}},
    };
    return Value(outer);
}

} // namespace

TEST(MethodCodec, EveryTypeRoundTripsWithItsOwnWidth)
{
    // The long strings also stretch the size prefix, which holds seven bits per byte: 300 needs
    // two bytes and 70000 needs three.
    const std::vector<Value> values = {
        Value(), Value(true), Value(false), Value(0), Value(-1), Value(std::numeric_limits<int>::min()),
        Value(std::numeric_limits<int>::max()), Value(0LL), Value(std::numeric_limits<long long>::min()),
        Value(std::numeric_limits<long long>::max()), Value(0.0), Value(-1.5e300), Value(5e-324),
        Value(std::numeric_limits<double>::infinity()), Value(""), Value("jelvor.access.v1"),
        Value(std::string(300, 'x')), Value(std::string(70000, 'y')), Value::bytes(QByteArray()),
        Value::bytes(QByteArray(1000, '\0')), Value(ValueList{}), Value(ValueMap{}), nested(),
    };
    for (const Value& v : values) {
        const QByteArray bytes = MethodCodec::encodeValue(v);
        const Value back = MethodCodec::decodeValue(bytes);
        EXPECT_EQ(back, v) << v.describe();
        // Compared apart from equality, so a 32-bit zero that came back as a 64-bit zero is caught
        // however == treats the two.
        EXPECT_EQ(back.type(), v.type()) << v.describe();
    }
}

TEST(MethodCodec, LayoutIsStable)
{
    // The bytes other builds of the engine read: pinned so that a change is deliberate.
    EXPECT_EQ(MethodCodec::encodeValue(Value()), hex("00"));
    EXPECT_EQ(MethodCodec::encodeValue(Value(true)), hex("01"));
    EXPECT_EQ(MethodCodec::encodeValue(Value(false)), hex("02"));
    // Type byte 03, then four bytes with the lowest first.
    EXPECT_EQ(MethodCodec::encodeValue(Value(1)), hex("0301000000"));
    EXPECT_EQ(MethodCodec::encodeValue(Value(-2LL)), hex("04feffffffffffffff"));
    // 1.0 is 0x3ff0000000000000 as an IEEE 754 double, so with the lowest byte first f0 3f comes
    // last.
    EXPECT_EQ(MethodCodec::encodeValue(Value(1.0)), hex("05000000000000f03f"));
    // The size counts UTF-8 bytes, not characters: one letter gives 2.
    EXPECT_EQ(MethodCodec::encodeValue(Value("é")), hex("0602c3a9"));
    // 200 is 0x48 in its low seven bits plus 1 above them. The first byte carries 0x80 to say more
    // follows, hence c8 01.
    EXPECT_EQ(MethodCodec::encodeValue(Value(std::string(200, 'a'))).left(3), hex("06c801"));
    EXPECT_EQ(MethodCodec::encodeValue(Value::bytes("ab")), hex("07026162"));
    EXPECT_EQ(MethodCodec::encodeValue(Value(ValueList{1, Value()})), hex("0802030100000000"));
    // Count 1, then the key as a full value (06 01 6b) and its value (01). Keys carry a type byte
    // because they need not be strings.
    EXPECT_EQ(MethodCodec::encodeValue(Value(ValueMap{{"k", true}})), hex("090106016b01"));
    EXPECT_EQ(MethodCodec::encodeMethodCall({"m", Value()}), hex("06016d00"));
    EXPECT_EQ(MethodCodec::encodeSuccess(Value(true)), hex("0001"));
    // Envelope byte 01, the code as a string, then message and details, each a single null byte
    // here.
    EXPECT_EQ(MethodCodec::encodeError("vault", "", Value()), hex("0106057661756c740000"));
    EXPECT_TRUE(MethodCodec::encodeNotImplemented().isEmpty());
}

TEST(MethodCodec, MapKeepsInsertionOrderAndReplacesRepeatedKeys)
{
    ValueMap map{{"b", 1}, {"a", 2}};
    // Inserting an existing key replaces its value in place: the size stays 2 and "b" stays first.
    map.insert("b", 3);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->first, Value("b"));
    EXPECT_EQ(*map.find("b"), Value(3));
    EXPECT_EQ(map.find("c"), nullptr);
    EXPECT_EQ(MethodCodec::decodeValue(MethodCodec::encodeValue(Value(map))).toMap().begin()->first, Value("b"));
}

TEST(MethodCodec, MethodCallAndRepliesRoundTrip)
{
    const MethodCall call{"writeCredential", ValueMap{{"key", "jelvor.device.v1"}, {"value", "é"}}};
    const MethodCall back = MethodCodec::decodeMethodCall(MethodCodec::encodeMethodCall(call));
    EXPECT_EQ(back.method, call.method);
    EXPECT_EQ(back.arguments, call.arguments);

    MethodReply ok = MethodCodec::decodeReply(MethodCodec::encodeSuccess(nested()));
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value, nested());

    MethodReply error = MethodCodec::decodeReply(MethodCodec::encodeError("invalid", "Invalid credential name", 5));
    EXPECT_TRUE(error.isError());
    EXPECT_EQ(error.code, "invalid");
    EXPECT_EQ(error.message, "Invalid credential name");
    EXPECT_EQ(error.details, Value(5));

    EXPECT_TRUE(MethodCodec::decodeReply(QByteArray()).isNotImplemented());
}

TEST(MethodCodec, DeepNestingIsRefusedBothWays)
{
    Value deep;
    // Runs maxDepth + 1 times, one list more than the limit. The loop for the accepted value below
    // stops exactly at it.
    for (int i = 0; i <= MethodCodec::maxDepth; ++i)
        deep = Value(ValueList{deep});
    EXPECT_THROW(MethodCodec::encodeValue(deep), CodecError);

    // 100000 nested list headers must fail cleanly, not overflow the stack.
    QByteArray bytes;
    // 08 01 is a list of one element, so each pair of bytes opens another level.
    for (int i = 0; i < 100000; ++i)
        bytes.append("\x08\x01", 2);
    bytes.append('\0');
    EXPECT_THROW(MethodCodec::decodeValue(bytes), CodecError);

    Value fine;
    for (int i = 0; i < MethodCodec::maxDepth; ++i)
        fine = Value(ValueList{fine});
    EXPECT_EQ(MethodCodec::decodeValue(MethodCodec::encodeValue(fine)), fine);
}

// messagePart need only occur somewhere in the error text, so the remaining wording can change
// freely.
struct Malformed {
    const char* name;
    const char* hexBytes;
    const char* messagePart;
};

class MalformedValue : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedValue, FailsWithAClearMessage)
{
    const Malformed& c = GetParam();
    try {
        MethodCodec::decodeValue(hex(c.hexBytes));
        // FAIL() returns from the test without throwing, so the handler below sees only what the
        // decoder raised.
        FAIL() << c.name << " decoded";
    } catch (const CodecError& e) {
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << c.name << ": " << e.what();
    }
}

// Offsets count from the start of the input: in "int32 cut" the type byte is byte 0, so the number
// starts at byte 1 with 2 bytes left. 80 00 spells size 0 in two bytes where one would do, and ff
// ff ff ff 0f is 4294967295. The list count ff ff ff 07 claims 16777215 elements with nothing
// behind it. In the repeated-key case the second "a" starts at byte 6; the decoder refuses it,
// although ValueMap::insert() would replace the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedValue,
    ::testing::Values(Malformed{"empty", "", "truncated value"},
                      Malformed{"unknown type", "0c", "unknown type byte 0x0c at byte 0"},
                      Malformed{"int32 cut", "030100", "truncated int32: needs 4 bytes, 2 left at byte 1"},
                      Malformed{"int64 cut", "04010203", "truncated int64"},
                      Malformed{"double cut", "05000000", "truncated double"},
                      Malformed{"string past end", "060a6162", "truncated string: needs 10 bytes, 2 left"},
                      Malformed{"size without end", "068080", "truncated string"},
                      Malformed{"size over 5 bytes", "06ffffffffff01", "longer than 5 bytes"},
                      Malformed{"size too large", "06ffffffff0f", "too large"},
                      Malformed{"size not shortest", "068000", "shortest form"},
                      Malformed{"overlong utf-8", "0602c0af", "not valid UTF-8"},
                      Malformed{"surrogate utf-8", "0603eda080", "not valid UTF-8"},
                      Malformed{"cut utf-8", "0601e2", "not valid UTF-8"},
                      Malformed{"bytes past end", "0705616263", "truncated bytes"},
                      Malformed{"list count past end", "08ffffff07", "truncated list"},
                      Malformed{"list element missing", "080200", "truncated list"},
                      Malformed{"map count past end", "09ffffff07", "truncated map"},
                      Malformed{"map value missing", "09010601", "truncated"},
                      Malformed{"map key repeated", "0902060161000601610100", "map key repeated at byte 6"},
                      Malformed{"trailing bytes", "0000", "1 unexpected bytes after the value at byte 1"}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Test names may hold only letters, digits and underscores, so "utf-8" becomes "utf_8".
        // Two case names must not become equal this way.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(MethodCodec, MalformedCallsAndRepliesFail)
{
    // The second entry is a well-formed int32 standing where the method name belongs. The fourth
    // is a complete call to "m" with one byte too many.
    const std::vector<std::pair<QByteArray, std::string>> calls = {
        {QByteArray(), "empty method call"},
        {hex("0301000000"), "method name is int32"},
        {hex("06016d"), "without its argument"},
        {hex("06016d0000"), "unexpected bytes after the method call"},
        {hex("06026d"), "truncated string"},
    };
    for (const auto& [bytes, part] : calls) {
        try {
            MethodCodec::decodeMethodCall(bytes);
            // ADD_FAILURE() lets the loop go on to the remaining entries, where FAIL() would end
            // the test.
            ADD_FAILURE() << part;
        } catch (const CodecError& e) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }
    // The last entry has code "a" and a null message but ends before the details, so a null
    // message passes and missing details do not.
    const std::vector<std::pair<QByteArray, std::string>> replies = {
        {hex("02"), "unknown reply envelope 0x02"},
        {hex("00"), "truncated value"},
        {hex("0000ff"), "unexpected bytes after the reply"},
        {hex("010300000000"), "error code is int32"},
        {hex("010601610300000000"), "error message is int32"},
        {hex("0106016100"), "truncated value"},
    };
    for (const auto& [bytes, part] : replies) {
        try {
            MethodCodec::decodeReply(bytes);
            ADD_FAILURE() << part;
        } catch (const CodecError& e) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    }
}

TEST(MethodCodec, EveryTruncationOfAValidMessageFailsCleanly)
{
    const QByteArray whole = MethodCodec::encodeMethodCall({"m", nested()});
    // Stops one byte short of the whole message, so every proper prefix is tried, the empty one
    // included.
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_THROW(MethodCodec::decodeMethodCall(whole.left(n)), CodecError) << n;
}

TEST(Value, WrongTypeAccessThrowsAndDescribeHidesText)
{
    EXPECT_THROW(Value(1).toString(), std::logic_error);
    EXPECT_THROW(Value("x").toInt32(), std::logic_error);
    EXPECT_EQ(Value(3).toInt64(), 3);
    // Only type and size are given, so the failure messages that print describe() do not reveal
    // the text.
    EXPECT_EQ(Value("secret").describe(), "string of 6 bytes");
    EXPECT_EQ(Value("x").find("k"), nullptr);
}

TEST(Value, SecureWipeEmptiesEveryTextInside)
{
    // 100 characters are too many for the small-string buffer of the common standard libraries, so
    // this text lies on the heap.
    Value v(ValueMap{{"key", "jelvor.access.v1"}, {"value", std::string(100, 's')}, {"list", ValueList{"abc"}}});
    // A reference into v itself; a copied string would have a buffer that secureWipe() never
    // touches. Entry 1 is "value" because maps keep insertion order.
    std::string& text = v.toMap().entries()[1].second.toString();
    const char* storage = text.data();
    secureWipe(v);
    EXPECT_EQ(storage[0], '\0'); // the heap buffer itself was overwritten before clear()
    EXPECT_TRUE(v.find("value")->toString().empty());
    EXPECT_TRUE(v.find("list")->toList()[0].toString().empty());
}
