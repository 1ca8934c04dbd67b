#include "ui/chat/markdown/inline_tokens.h"
#include "ui/chat/markdown/markdown_parser.h"

#include "cmark_reference.h"
#include "long_answers.h"
#include "markdown_describe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quillory;
using namespace quillory::testing;

namespace {

// A long text of one construct, grown to about `size` characters: what
// spans its whole length must still read as one construct at any size.
struct LongParseCase {
    const char* name;
    std::function<QString(int size)> text;
    // What the blocks must be, beside cmark-gfm's reading.
    std::function<void(const MarkdownBlocks&, const QString&)> check;
};

QString growTable(int size)
{
    int rows = 1;
    while (clauseTable(rows).size() < size)
        rows += std::max(1, int((size - clauseTable(rows).size()) / 60));
    return clauseTable(rows);
}

QString growList(int size)
{
    int items = 1;
    while (obligationList(items).size() < size)
        items += std::max(1, int((size - obligationList(items).size()) / 70));
    return obligationList(items);
}

QString growDefinitions(int size)
{
    int n = 1;
    while (paragraphsWithDefinition(n).size() < size)
        n += std::max(1, int((size - paragraphsWithDefinition(n).size()) / 20));
    return paragraphsWithDefinition(n);
}

int countLines(const QString& text, const QString& prefix)
{
    int n = 0;
    for (const QStringView line : QStringView(text).split(u'\n'))
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

const LongParseCase kLongParseCases[] = {
    {"table", growTable,
     [](const MarkdownBlocks& b, const QString& text) {
         ASSERT_EQ(b.size(), 1u);
         ASSERT_EQ(b[0].kind, MarkdownBlock::Kind::table);
         // Every line is a row: the header and the body (the delimiter row aside).
         EXPECT_EQ(int(b[0].rows.size()), countLines(text, QStringLiteral("|")) - 1);
         EXPECT_EQ(describeRuns(b[0].rows.back()[2]), "clausola penale e risoluzione");
     }},
    {"orderedList", growList,
     [](const MarkdownBlocks& b, const QString& text) {
         ASSERT_EQ(b.size(), 1u);
         ASSERT_EQ(b[0].kind, MarkdownBlock::Kind::list);
         EXPECT_EQ(int(b[0].items.size()), int(text.count(u'\n')));
         EXPECT_EQ(b[0].start, 1);
     }},
    {"definitionAndParagraphs", growDefinitions,
     [](const MarkdownBlocks& b, const QString& text) {
         // The first paragraph's link and one paragraph per "Paragrafo" line.
         EXPECT_EQ(int(b.size()), 1 + countLines(text, QStringLiteral("Paragrafo")));
         ASSERT_FALSE(b.empty());
         ASSERT_EQ(b[0].inlines.links.size(), 1u);
         EXPECT_EQ(b[0].inlines.links[0].href, QStringLiteral("https://example.com/nota"));
         for (const MarkdownBlock& p : b)
             EXPECT_FALSE(p.inlines.plainText().contains(QStringLiteral(". Paragrafo")));
     }},
    {"emphasisedParagraph", emphasisedParagraph,
     [](const MarkdownBlocks& b, const QString&) {
         ASSERT_EQ(b.size(), 1u);
         ASSERT_EQ(b[0].inlines.runs.size(), 1u);
         EXPECT_EQ(b[0].inlines.runs[0].style, unsigned(InlineRun::emphasis));
         EXPECT_FALSE(b[0].inlines.plainText().contains(u'*'));
     }},
};

// Sizes on both sides of the places where a long text was once cut (every
// 32 KiB, at the last line break of the second half of each piece) and the
// lengths of the answers that showed it.
const int kSizes[] = {32 * 1024 - 40, 32 * 1024 + 40, 48 * 1024, 64 * 1024 - 40, 64 * 1024 + 40, 96 * 1024 + 40, 140'000};

class LongTextReadsInOnePiece : public ::testing::TestWithParam<LongParseCase> {};

TEST_P(LongTextReadsInOnePiece, AtEverySizeAsCmarkReadsIt)
{
    ASSERT_TRUE(cmarkAvailable()) << "scripts/setup installs the cmark-gfm command";
    for (const int size : kSizes) {
        SCOPED_TRACE(size);
        const QString text = GetParam().text(size);
        const MarkdownBlocks blocks = MarkdownParser::parse(text);
        GetParam().check(blocks, text);
        const std::optional<MarkdownBlocks> reference = cmarkReading(text);
        ASSERT_TRUE(reference.has_value());
        EXPECT_EQ(describe(blocks), describe(*reference));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongTextReadsInOnePiece, ::testing::ValuesIn(kLongParseCases),
                         [](const auto& info) { return info.param.name; });

// The answers of the report: 900 rows (51 kB), 1,200 items (64 kB), the
// paragraphs 1990 and 1991 after a definition, a 40 kB emphasis.
TEST(LongTextReadsInOnePiece, TheAnswersThatBrokeAtTheCut)
{
    const MarkdownBlocks table = MarkdownParser::parse(clauseTable(900));
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].rows.size(), 901u);

    const MarkdownBlocks list = MarkdownParser::parse(obligationList(1200));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].items.size(), 1200u);

    const MarkdownBlocks paragraphs = MarkdownParser::parse(paragraphsWithDefinition(2500));
    ASSERT_EQ(paragraphs.size(), 2501u);
    EXPECT_EQ(paragraphs[1990].inlines.plainText(), QStringLiteral("Paragrafo 1990."));
    EXPECT_EQ(paragraphs[1991].inlines.plainText(), QStringLiteral("Paragrafo 1991."));

    const MarkdownBlocks emphasis = MarkdownParser::parse(emphasisedParagraph(40'000));
    ASSERT_EQ(emphasis.size(), 1u);
    EXPECT_EQ(emphasis[0].inlines.runs.size(), 1u);
}

// The word, and the megabyte reply's text between its fences and formulas,
// as cmark-gfm reads them (the reply's citations and inline math are ours:
// there only the blocks compare).
TEST(LongTextReadsInOnePiece, TheWordAndTheMegabyteAsCmarkReadsThem)
{
    ASSERT_TRUE(cmarkAvailable());
    for (const QString& unit : {QStringLiteral("a"), QStringLiteral("[a"), QStringLiteral("a]")}) {
        const QString word = unbrokenWord(100'000, unit);
        EXPECT_EQ(describe(MarkdownParser::parse(word)), describe(*cmarkReading(word)));
    }
    const MarkdownSegments segments = parseSegments(megabyteReply());
    QString text;
    MarkdownBlocks ours;
    for (const MarkdownSegment& s : segments) {
        if (s.kind != MarkdownSegment::Kind::text)
            continue;
        // Segments are finished blocks: read one after the other they are
        // what cmark reads in all of them at once, blank line apart.
        for (MarkdownBlock& b : MarkdownParser::parse(s.content))
            ours.push_back(std::move(b));
        text += s.content + QStringLiteral("\n\n");
    }
    const std::optional<MarkdownBlocks> reference = cmarkReading(text);
    ASSERT_TRUE(reference.has_value());
    EXPECT_GT(ours.size(), 5000u);
    EXPECT_EQ(describeShape(ours), describeShape(*reference));
}

// Words of brackets that can never pair are read as one piece of text, and
// everything around them as cmark reads it: the table holds texts where the
// brackets cannot pair (taken whole) beside near ones where they can, or
// where the word touches markup (read as usual).
struct BracketWordCase {
    const char* name;
    QString text;
    bool takenWhole;
};

TEST(LongTextReadsInOnePiece, WordsOfBracketsThatCannotPairAsCmarkReadsThem)
{
    ASSERT_TRUE(cmarkAvailable());
    const QString open = unbrokenWord(400, QStringLiteral("[a"));
    const QString close = unbrokenWord(400, QStringLiteral("a]"));
    const BracketWordCase cases[] = {
        {"open alone", open, true},
        {"close alone", close, true},
        {"open between words", QStringLiteral("Vedi ") + open + QStringLiteral(" e poi *altro*."), true},
        {"open in a list item and a heading", QStringLiteral("- ") + open + QStringLiteral("\n\n# ") + open, true},
        {"open with a bracket in the next paragraph", open + QStringLiteral("\n\n[x](https://a.it)"), true},
        {"close after a pair", QStringLiteral("[x](https://a.it) ") + close, true},
        {"open, then a close later in the paragraph", open + QStringLiteral(" fine](https://a.it)"), false},
        {"open, then a close on the next line", open + QStringLiteral("\nriga]"), false},
        {"close after an open bracket", QStringLiteral("[x ") + close, false},
        {"close whose first bracket ends a reference link", QStringLiteral("[x a]") + close.mid(2) + QStringLiteral("\n\n[x a]: https://a.it"), false},
        {"open inside emphasis", u'*' + open + u'*', false},
        {"close inside strong", QStringLiteral("**") + close + QStringLiteral("**"), false},
        {"open after an escape", QStringLiteral("\\") + open, false},
        {"open with a citation before", QStringLiteral("[doc.pdf, p. 2]") + open, false},
        {"short", unbrokenWord(40, QStringLiteral("[a")), false},
        {"open in a table cell", QStringLiteral("| a | b |\n|---|---|\n| ") + open + QStringLiteral(" | x |"), true},
    };
    for (const BracketWordCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!QByteArray(c.name).contains("citation")) { // citations are ours
            EXPECT_EQ(describe(MarkdownParser::parse(c.text)), describe(*cmarkReading(c.text)));
        }
        const InlineTokens tokens = InlineTokens::mark(c.text, {});
        const bool whole = std::any_of(tokens.tokens().begin(), tokens.tokens().end(), [](const InlineTokens::Token& t) {
            return t.kind == InlineTokens::Token::Kind::literal && t.source.size() >= 400;
        });
        if (QByteArray(c.name).contains("table"))
            continue; // the parser hands the cells over one by one
        EXPECT_EQ(whole, c.takenWhole);
    }
}

} // namespace

namespace {

// A text that grows as a stream delivers it: every prefix read from the
// previous one's tail gives the blocks of the whole prefix read at once.
struct GrowingCase {
    const char* name;
    const char* text;
};

const GrowingCase kGrowingCases[] = {
    {"tableRows", "| a | b |\n|:--|--:|\n| 1 | *2* |\n| 3 | [x](https://example.com) |\n| $x$ | [a.pdf, p. 2] |\n"},
    {"tableAfterAParagraph", "Intro\n| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n"},
    {"tableEndedByAParagraph", "| a |\n|---|\n| 1 |\n\nDopo la tabella.\n"},
    {"tableEndedByAList", "| a |\n|---|\n| 1 |\n- item\n- altro\n"},
    {"tableEndedByAQuote", "| a | b |\n|---|---|\n| 1 | 2 |\n> citato\n"},
    {"rowWithoutPipes", "| a | b |\n|---|---|\n| 1 | 2 |\nsenza barre\n| 3 | 4 |\n"},
    {"definitionAfterTheTable", "| [a] |\n|---|\n| [a] |\n\n[a]: https://example.com\n"},
    {"twoTables", "| a |\n|---|\n| 1 |\n\n| b | c |\n|---|---|\n| 2 | 3 |\n"},
    {"crlf", "| a | b |\r\n|---|---|\r\n| 1 | 2 |\r\n| 3 | 4 |\r\n"},
    {"headerOnlyThenRows", "| a | b |\n|---|---|\n"},
};

class GrowingTextReadsAsAWhole : public ::testing::TestWithParam<GrowingCase> {};

TEST_P(GrowingTextReadsAsAWhole, AtEveryPrefix)
{
    QString text = QString::fromUtf8(GetParam().text);
    if (QByteArray(GetParam().name) == "headerOnlyThenRows")
        text += clauseTable(30).mid(clauseTable(0).size());
    // As the text streams, and as a segment of it is cut (its last line
    // ends in a line feed also while that line still grows).
    for (const bool asSegment : {false, true}) {
        MarkdownParser::Tail tail;
        for (qsizetype at = 1; at <= text.size(); ++at) {
            QString prefix = text.left(at);
            if (asSegment && !prefix.endsWith(u'\n'))
                prefix += u'\n';
            SCOPED_TRACE(prefix.toStdString());
            ASSERT_EQ(describe(MarkdownParser::parseGrown(prefix, tail)), describe(MarkdownParser::parse(prefix)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GrowingTextReadsAsAWhole, ::testing::ValuesIn(kGrowingCases),
                         [](const auto& info) { return info.param.name; });

// A table that grows row by row is read again from its last row only: the
// tail points at the last row's line after every piece.
TEST(GrowingTextReadsAsAWhole, AGrowingTableIsReadFromItsLastRow)
{
    const QString text = clauseTable(300);
    MarkdownParser::Tail tail;
    for (const QString& piece : randomChunks(text, 40)) {
        const QString shown = tail.text + piece;
        const MarkdownBlocks blocks = MarkdownParser::parseGrown(shown, tail);
        ASSERT_EQ(tail.text, shown);
        if (blocks.size() == 1 && blocks[0].rows.size() > 1) {
            const qsizetype lastLine = shown.lastIndexOf(u'\n', shown.endsWith(u'\n') ? -2 : -1) + 1;
            EXPECT_EQ(tail.lastRow, lastLine) << shown.size();
        }
    }
    EXPECT_EQ(describe(tail.blocks), describe(MarkdownParser::parse(text)));
}

} // namespace
