// Mutation tokens of the markdown driver: markdown, citation, card fence and
// TeX syntax, and bytes that are not UTF-8.
#include "support/fuzz_plain.h"

const FuzzPlainSetup& fuzzPlainSetup()
{
    static const FuzzPlainSetup setup{
        "text",
        20250601u,
        {"$",       "$$",     "```",          "```ui:norms\n", "[a.pdf, p. 3]",      "[b, pp. 1-2]", "|",
         "|---|",   "*",      "**",           "_",             "`",                  "``",           "\n",
         "\n\n",    "> ",     "- ",           "1. ",           "  ",                 "<",            ">",
         "](",      "(",      ")",            "[",             "]",                  "\\",           "\x01",
         "\x02",    "0",      "\r",           "[r]: x",        "~~",                 "\\frac{",      "}",
         "{",       "\\left(", "\\begin{pmatrix}", "&",        "\\\\",               "^",            "_",
         "\xff",    "\xc3",   "\xed\xa0\x80", "<script>",      "![a](b)",            "www.x.it",     "&amp;"}};
    return setup;
}
