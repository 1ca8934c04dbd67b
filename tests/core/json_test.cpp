/*
 * Runs the JSON layer over tables of texts and expected results: parsing and writing back,
 * refusals, typed readers, cutting off the head of an object, and a scanner that steps over one
 * value. A test walks its table in a loop and adds the input or case name to a failure, so a
 * broken row can be found without a debugger. The depth limit is tested from both sides with one
 * helper that builds nested arrays. The head and scanner tests also feed texts that stop halfway,
 * which the full parser would refuse.
 */
#include "core/json/json.h"
#include "core/json/json_head.h"
#include "core/json/json_scanner.h"
#include "core/state/app_exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillory;

namespace {

// A depth of 3 gives [[[]]], so the text is twice as long as it is deep; the scanner test relies
// on that when it expects nested(40) to end at 80.
std::string nested(int depth)
{
    // Parentheses, not braces, pick the constructor that repeats a character a given number of
    // times.
    return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']');
}

TEST(Json, ReadsValidTextsAndWritesThemBackCompactlyInKeyOrder)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // The rows fix what must survive a round trip: key order (b stays before a), the .0 that marks
    // a real, and both ends of the integer range. 18446744073709551615 is 2^64 - 1, which a signed
    // 64-bit integer cannot hold. Escaped letters come back as plain UTF-8, and an exponent gains
    // its plus sign.
    const Case cases[] = {
        {R"({"b":1,"a":[1.0,2,-3,0.1,1e20],"c":null})", R"({"b":1,"a":[1.0,2,-3,0.1,1e+20],"c":null})"},
        {R"( { "z" : true , "y" : "x" } )", R"({"z":true,"y":"x"})"},
        {R"(["\u00e8","\ud83d\ude00","è","😀"])", R"(["è","😀","è","😀"])"},
        {R"("tab\tquote\"")", R"("tab\tquote\"")"},
        {R"(9223372036854775807)", "9223372036854775807"},
        {R"(-9223372036854775808)", "-9223372036854775808"},
        {R"(18446744073709551615)", "18446744073709551615"},
        {R"(1.7976931348623157e308)", "1.7976931348623157e+308"},
        {"\xEF\xBB\xBF{}", "{}"}, // a UTF-8 byte-order mark is skipped
        {R"({"k":1,"k":2})", R"({"k":2})"}, // a repeated key: the last one wins, in the first one's place
        {nested(json::kMaxDepth), nested(json::kMaxDepth)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(json::dump(json::parse(k.in)), k.out) << k.in;
    // Asks the parsed value for its type, since a whole number and a real of equal value must stay
    // distinguishable to the readers.
    EXPECT_TRUE(json::parse("2").is_number_integer());
    EXPECT_TRUE(json::parse("2.0").is_number_float());
}

TEST(Json, RefusesBadTextsWithAReadableError)
{
    struct Case {
        std::string in;
        std::string messagePart;
    };
    // The numbers sit just outside the accepted range: 18446744073709551616 is 2^64, and
    // -9223372036854775809 is one below the smallest signed value. The last row opens 100001
    // arrays and closes only 100000, yet must be refused for its depth, so the limit has to strike
    // before the missing bracket is noticed.
    const Case cases[] = {
        {"", "invalid JSON"},
        {"{", "invalid JSON"},
        {"{} x", "invalid JSON"},
        {"[1,]", "invalid JSON"},
        {"// c\n{}", "invalid JSON"},
        {"{'a':1}", "invalid JSON"},
        {"NaN", "invalid JSON"},
        {"\"\xC0\x80\"", "invalid JSON"},          // overlong encoding
        {"\"\xED\xA0\x80\"", "invalid JSON"},      // a surrogate written as UTF-8
        {"\"\xE2\x82\"", "invalid JSON"},          // cut short
        {"\"\x80\"", "invalid JSON"},              // a lone continuation byte
        {"\"\xF4\x90\x80\x80\"", "invalid JSON"},  // beyond U+10FFFF
        {"\"\xFF\"", "invalid JSON"},
        {R"("\ud800")", "invalid JSON"},           // lone high surrogate
        {R"("\udc00x")", "invalid JSON"},          // lone low surrogate
        {"18446744073709551616", "does not fit in 64 bits"},
        {"-9223372036854775809", "does not fit in 64 bits"},
        {"1e400", "overflow"},
        {"-1e400", "overflow"},
        {nested(json::kMaxDepth + 1), "nested too deeply"},
        {"[" + nested(100000), "nested too deeply"},
        // Brackets inside strings do not count as nesting.
    };
    for (const Case& k : cases) {
        try {
            json::parse(k.in);
            // Reached only when parse returns. It records the failure and lets the loop go on, and
            // the cut to 40 characters keeps the 200001-character row from flooding the output.
            ADD_FAILURE() << "accepted: " << k.in.substr(0, 40);
        } catch (const JsonError& e) {
            EXPECT_NE(std::string(e.what()).find(k.messagePart), std::string::npos) << k.in.substr(0, 40) << ": " << e.what();
        }
    }
    // This text is one array holding one string, so its real depth is 1 whatever the string
    // contains.
    const std::string deepText = "[\"" + std::string(2000, '[') + "\"]";
    EXPECT_NO_THROW(json::parse(deepText));
}

TEST(Json, StrictReadersNameTheKeyAndKeepIntegerAndRealApart)
{
    // The values are picked for the edges of the readers: w is a whole number written as a real,
    // while u and big (1e19) both lie above the signed 64-bit maximum of about 9.22e18.
    const Json o = json::parse(R"({"s":"t","i":3,"u":18446744073709551615,"w":2.0,"f":2.5,"big":1e19,"b":true,
                                   "n":null,"a":[1],"o":{"x":1},"neg":-4})");
    struct Case {
        const char* name;
        std::function<void()> read;
        std::string error; // empty: no error
    };
    // Null and absent are treated alike: the opt readers return an empty optional for both, and
    // the require readers report both as missing. A real passes as an integer only without a
    // fraction, so 2.0 reads as 2 and 2.5 is refused.
    const std::vector<Case> cases = {
        {"string", [&] { EXPECT_EQ(*json::optString(o, "s"), QStringLiteral("t")); }, ""},
        {"string of number", [&] { json::optString(o, "i"); }, "\"i\" must be a string, not a number"},
        {"integer", [&] { EXPECT_EQ(*json::optInteger(o, "i"), 3); }, ""},
        {"negative integer", [&] { EXPECT_EQ(*json::optInteger(o, "neg"), -4); }, ""},
        {"whole real as integer", [&] { EXPECT_EQ(*json::optInteger(o, "w"), 2); }, ""},
        {"fraction as integer", [&] { json::optInteger(o, "f"); }, "\"f\" must be a whole number, not a number"},
        {"unsigned beyond int64", [&] { json::optInteger(o, "u"); }, "\"u\" is out of range"},
        {"real beyond int64", [&] { json::optInteger(o, "big"); }, "\"big\" is out of range"},
        {"integer of text", [&] { json::optInteger(o, "s"); }, "\"s\" must be a number, not a string"},
        {"number", [&] { EXPECT_EQ(*json::optNumber(o, "f"), 2.5); }, ""},
        {"bool of number", [&] { json::optBool(o, "i"); }, "\"i\" must be a boolean, not a number"},
        {"null is missing", [&] { EXPECT_FALSE(json::optString(o, "n").has_value()); }, ""},
        {"absent is missing", [&] { EXPECT_FALSE(json::optInteger(o, "zz").has_value()); }, ""},
        {"array of object", [&] { json::optArray(o, "o"); }, "\"o\" must be an array, not an object"},
        {"object of array", [&] { json::optObject(o, "a"); }, "\"a\" must be an object, not an array"},
        {"required missing", [&] { json::requireString(o, "revision"); }, "\"revision\" is missing"},
        {"required null", [&] { json::requireInteger(o, "n"); }, "\"n\" is missing"},
        {"required present", [&] { EXPECT_TRUE(json::requireBool(o, "b")); }, ""},
    };
    for (const Case& k : cases) {
        try {
            k.read();
            // Getting here means the reader returned, which is right only for rows without an
            // error text.
            EXPECT_TRUE(k.error.empty()) << k.name << ": expected an error";
        } catch (const JsonTypeError& e) {
            // Compares the whole message, not a part, because the key name and both type names
            // belong to what is promised.
            EXPECT_EQ(e.what(), k.error) << k.name;
            // A wrong type is a program-side fault: never retried.
            EXPECT_TRUE(isProgramError(std::current_exception())) << k.name;
        }
    }
}

TEST(Json, ScalarTextsAndLenientReaders)
{
    const Json values = json::parse(R"(["a",1,-2,1.0,0.1,true,null,[1],{"k":1}])");
    // A string comes out bare, without quotes, while arrays and objects come out as compact JSON;
    // 1.0 keeps its fraction here too.
    const QStringList expected = {"a", "1", "-2", "1.0", "0.1", "true", "null", "[1]", "{\"k\":1}"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(json::scalarText(values[std::size_t(i)]), expected[i]) << i;
    // Both members have the wrong type for the reader used below, so the fallback must be returned
    // where a strict reader would throw.
    const Json o = json::parse(R"({"s":1,"n":"x"})");
    EXPECT_EQ(json::stringOr(o, "s", QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(json::numberOr(o, "n", 7), 7);
}

} // namespace

TEST(JsonHead, TakesTheMembersBeforeTheKeyWithoutReadingPastIt)
{
    struct Case {
        std::string in;
        std::optional<std::string> head;
    };
    // The expected head is the input up to the end of the last value before the key, closed with a
    // brace. White space ahead of that point is kept as written, but the comma and the blank
    // before it are dropped.
    const Case cases[] = {
        {R"({"a":1,"b":{"c":[2,"]"]},"pages":[{"x":1}],"d":3})", R"({"a":1,"b":{"c":[2,"]"]}})"},
        {R"({"pages":[]})", "{}"},
        {" \n{ \"a\" : \"q\\\"pages\\\"\" , \"pages\" : [", " \n{ \"a\" : \"q\\\"pages\\\"\"}"},
        // A key of that name inside a value is not the object's own.
        {R"({"a":{"pages":1},"pages":2})", R"({"a":{"pages":1}})"},
        {R"({"a":["pages"],"pages":2})", R"({"a":["pages"]})"},
        // The text may end anywhere behind the key: only what is before counts.
        {R"({"a":true,"b":null,"pages":)", R"({"a":true,"b":null})"},
        // No such key, an end before it, or not an object.
        {R"({"a":1})", std::nullopt},
        {R"({"a":1,"b":[1,2)", std::nullopt},
        {R"({"a":"open)", std::nullopt},
        {R"([{"pages":1}])", std::nullopt},
        {"", std::nullopt},
        // Written with an escape, the name is not matched; the whole text is read instead.
        {R"({"pag\u0065s":1})", std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(json::objectHeadBefore(k.in, "pages"), k.head) << k.in;
}

TEST(JsonTextScanner, StepsPastOneValueAndStopsRightBehindIt)
{
    struct Case {
        std::string in;
        bool read;
        std::size_t end; // where the scanner stands after a value read
    };
    // The end is an offset from the start of the text, leading blanks included: two blanks and the
    // six characters of 12.5e3 give 8. A string is complete at its closing quote even when the
    // text ends there, but 123 at the end is not, since more digits could follow.
    const Case cases[] = {
        {R"("text",1)", true, 6},
        {R"("a \"quoted\" \\",)", true, 17},
        {R"("ends in \\\\")", true, 14},
        {"  12.5e3 ]", true, 8},
        {"true}", true, 4},
        {R"({"a":[1,{"b":"}]"}],"c":{}} tail)", true, 27},
        {R"([[["x"]],[]],2)", true, 12},
        {nested(40) + ",", true, 80},
        // Brackets are counted, not matched: the full parse judges the text.
        {"{]x", true, 2},
        // Truncation anywhere: in a string, a container, a scalar, or before any value.
        {R"("open)", false, 0},
        {R"("escaped end\")", false, 0},
        {R"({"a":[1,2])", false, 0},
        {R"({"a":"})", false, 0},
        {"123", false, 0},
        {"   ", false, 0},
        {"", false, 0},
    };
    for (const Case& k : cases) {
        json::TextScanner s(k.in);
        EXPECT_EQ(s.skipValue(), k.read) << k.in;
        // The position is compared only after a successful read; the 0 in the other rows is a
        // filler.
        if (k.read) {
            EXPECT_EQ(s.at(), k.end) << k.in;
        }
    }
}

TEST(JsonTextScanner, ShowsEachStringWithItsPlaceAndWhetherItIsAName)
{
    // Receives the scanner's calls. The second argument holds the brackets open at that point,
    // outermost first, and the views are copied into strings so that the log stands on its own.
    struct Seen {
        std::vector<std::string> events;
        void key(std::string_view raw, std::string_view open) { events.push_back("key " + std::string(open) + " " + std::string(raw)); }
        void text(std::string_view raw, std::string_view open) { events.push_back("text " + std::string(open) + " " + std::string(raw)); }
        void opened(std::string_view open) { events.push_back("opened " + std::string(open)); }
    } seen;
    json::TextScanner s(R"({"a":"x","b":["y",{"c":"z\"q"}],"d":{}})");
    ASSERT_TRUE(s.skipValue(seen));
    // The bracket of a container is already part of the text when opened is called, and it is gone
    // again once the container closes: d's object shows as {{ and not behind the [ of b. Strings
    // arrive without their quotes but with escapes undecoded, as z\"q shows.
    const std::vector<std::string> expected = {
        "opened {", "key { a", "text { x", "key { b", "opened {[", "text {[ y", "opened {[{",
        "key {[{ c", R"(text {[{ z\"q)", "key { d", "opened {{",
    };
    EXPECT_EQ(seen.events, expected);
}
