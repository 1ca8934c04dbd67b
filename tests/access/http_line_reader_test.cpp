/*
 * Checks how a byte stream that arrives in arbitrary chunks is cut into UTF-8 lines. Some tests go
 * through readAll, which feeds the chunks in order and then calls finish, so a last line without a
 * break is returned as well. The others drive a reader by hand to see at which call it throws
 * HttpLineError and how many bytes it holds between feeds.
 */
#include "features/agent/data/http_line_reader.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

// Feeds the chunks one by one and collects every line, then the end.
QList<QByteArray> readAll(const QList<QByteArray>& chunks, qsizetype cap = -1)
{
    HttpLineReader reader(cap);
    QList<QByteArray> lines;
    for (const auto& c : chunks)
        lines += reader.feed(c);
    // Without this call a body such as "a\nlast" would lose "last", because no break ever
    // completes it.
    lines += reader.finish();
    return lines;
}

TEST(HttpLineReader, SplitsAtEveryKindOfBreakWhateverTheChunks)
{
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QList<QByteArray> lines;
    };
    // A "\r" at the end of one chunk and a "\n" at the start of the next count as one break, so no
    // empty line appears between them. "\n\r\n\r" holds three breaks, LF, CRLF and CR, and so
    // gives three empty lines.
    const Case cases[] = {
        {"lf", {"a\nb\n"}, {"a", "b"}},
        {"crlf", {"a\r\nb\r\n"}, {"a", "b"}},
        {"cr", {"a\rb\r"}, {"a", "b"}},
        {"mixed", {"a\rb\r\nc\nd"}, {"a", "b", "c", "d"}},
        {"crlf split across chunks", {"a\r", "\nb"}, {"a", "b"}},
        {"cr then a line", {"a\r", "b\n"}, {"a", "b"}},
        {"line across chunks", {"{\"ty", "pe\":", "1}\n"}, {"{\"type\":1}"}},
        {"empty lines kept", {"\n\r\n\r"}, {"", "", ""}},
        {"no break at the end", {"a\nlast"}, {"a", "last"}},
        {"nothing", {}, {}},
        {"only a trailing break", {"a\n"}, {"a"}},
        {"character split across chunks", {"\xc3", "\xa8\n"}, {"\xc3\xa8"}},
        {"four-byte character in pieces", {"\xf0\x9f", "\x98", "\x80\n"}, {"\xf0\x9f\x98\x80"}},
        {"bom kept as a character", {"\xef\xbb\xbf{}\n"}, {"\xef\xbb\xbf{}"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readAll(c.chunks), c.lines) << c.name;
}

TEST(HttpLineReader, RejectsBytesThatAreNotStrictUtf8)
{
    const QByteArray cases[] = {
        "\xff\n",               // never valid
        "\xc0\xaf\n",           // overlong "/"
        "\xed\xa0\x80\n",       // an encoded surrogate
        "\xf4\x90\x80\x80\n",   // past U+10FFFF
        "ok\xc3\n",             // a sequence cut by the break
    };
    for (const auto& bytes : cases) {
        HttpLineReader reader;
        EXPECT_THROW(reader.feed(bytes), HttpLineError) << bytes.toHex().constData();
    }
    HttpLineReader reader;
    // These are the first two bytes of a three-byte character, which the next chunk could still
    // complete, so feed must neither throw nor return a line.
    EXPECT_TRUE(reader.feed("\xe2\x82").isEmpty());
    EXPECT_THROW(reader.finish(), HttpLineError); // the body ends inside a character
}

TEST(HttpLineReader, AssemblesAMegabyteLineFromSmallChunks)
{
    const QByteArray big(1024 * 1024, 'x');
    QList<QByteArray> chunks;
    // 1048576 bytes make 1048 full chunks and a last one of 576, since mid stops at the end of the
    // data.
    for (qsizetype i = 0; i < big.size(); i += 1000)
        chunks.append(big.mid(i, 1000));
    chunks.append("\nnext\n");
    const auto lines = readAll(chunks);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], big);
    EXPECT_EQ(lines[1], "next");
}

TEST(HttpLineReader, KeepsOnlyTheUnfinishedLine)
{
    HttpLineReader reader;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(reader.feed(QByteArray(100, 'a') + "\n").size(), 1);
    reader.feed("part");
    EXPECT_EQ(reader.pendingBytes(), 4);
}

TEST(HttpLineReader, CapStopsAnOverlongLine)
{
    HttpLineReader reader(8);
    // The cap counts the line without its break: eight bytes pass, while the ninth throws inside
    // feed, before any break has been seen.
    EXPECT_EQ(reader.feed("12345678\n").size(), 1);
    EXPECT_THROW(reader.feed("123456789"), HttpLineError);
}

} // namespace
