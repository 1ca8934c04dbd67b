// Mutation tokens of the document drivers: JSON syntax and the values that
// sit at the edges of what the reader accepts.
#include "support/fuzz_plain.h"

const FuzzPlainSetup& fuzzPlainSetup()
{
    static const FuzzPlainSetup setup{
        "{}",
        20240601u,
        {"{", "}", "[", "]", "\"", ",", ":", "null", "true", "1e999", "-1", "9223372036854775808",
         "\"type\":\"image\"", "\"data\":\"!\"", "\\u00", "\"level\":\"2\"", "\xff", "\xc3", "\"pages\":[{}]", "0.5"}};
    return setup;
}
