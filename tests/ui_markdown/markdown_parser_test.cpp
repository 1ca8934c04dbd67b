/*
 * Checks MarkdownParser::parse, first with a table of inputs whose blocks, written out by
 * describe, must equal a literal. Separate tests look at the blocks directly for what that form
 * leaves out: column alignment, link text and link titles. The rest feed very long, deeply nested
 * or malformed input, where loose checks on depth, number of runs or plain text mostly take the
 * place of an exact structure.
 */
#include "ui/chat/markdown/markdown_parser.h"

#include "markdown_describe.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::testing;

namespace {

// One row of the table: the input as UTF-8 and the output expected from describe. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct BlockCase {
    const char* name;
    const char* markdown;
    const char* blocks;
};

class MarkdownBlocksFromText : public ::testing::TestWithParam<BlockCase> {};

TEST_P(MarkdownBlocksFromText, GivesTheBlockAndInlineStructure)
{
    EXPECT_EQ(describe(MarkdownParser::parse(QString::fromUtf8(GetParam().markdown))), GetParam().blocks);
}

// Some rows pin choices that are easy to upset. In "$5 and $6" the second dollar closes a formula
// although a blank stands before it, giving M{5 and }6, while dollars in two table cells never
// pair. A formula that opens before a citation's bracket takes the text up to its closing dollar,
// and the citation is lost. In the last row the literal is split after \x01 because a hex escape
// would otherwise take the 0 after it as one more digit.
const BlockCase kBlockCases[] = {
    // Markdown's own blocks and inlines.
    {"paragraph", "Hello *there* **you** ~~old~~ `code`", "P(Hello *there* **you** ~~old~~ `code`)"},
    {"softBreakJoinsWithABlank", "one\ntwo", "P(one two)"},
    {"hardBreak", "one  \ntwo", "P(one/two)"},
    {"headings", "# One\n## Two\n### Three", "H1(One) H2(Two) H3(Three)"},
    {"tightBulletList", "- a\n- b", "UL~{P(a)|P(b)}"},
    {"looseOrderedList", "3. a\n\n4. b", "OL3{P(a)|P(b)}"},
    {"taskList", "- [x] done\n- [ ] open", "UL~{[x]P(done)|[ ]P(open)}"},
    {"nestedList", "- a\n  - b", "UL~{P(a) UL~{P(b)}}"},
    {"quote", "> quoted *text*", "Q{P(quoted *text*)}"},
    {"indentedCode", "    let x = 1", "CODE():let x = 1"},
    {"tildeFence", "~~~js\nx\n~~~", "CODE(js):x"},
    {"rule", "a\n\n---\n\nb", "P(a) HR P(b)"},
    {"table", "| a | b |\n|:--|--:|\n| 1 | *2* |", "T{a,b/1,*2*}"},
    {"link", "see [the site](https://example.com)", "P(see <https://example.com>{the site})"},
    {"autolink", "<https://example.com> and www.example.com",
     "P(<https://example.com>{https://example.com} and <http://www.example.com>{www.example.com})"},
    // Citations, tried before markdown's own rules.
    {"citationWithPage", "See [Contratto.pdf, p. 3].", "P(See @{Contratto.pdf|3||}.)"},
    {"citationWithRange", "[atto.pdf, pp. 3–5]", "P(@{atto.pdf|3|5|})"},
    {"citationPageWordsIgnoreCase", "[atto.pdf, Pag 3] [atto.pdf, PAGINA. 4] [atto.pdf, pagine 5-6]",
     "P(@{atto.pdf|3||} @{atto.pdf|4||} @{atto.pdf|5|6|})"},
    {"citationPageZeroStaysText", "[atto.pdf, p. 0]", "P([atto.pdf, p. 0])"},
    {"citationWithoutPageStaysText", "[atto.pdf]", "P([atto.pdf])"},
    {"citationTakesTheQuoteBeforeIt", "Il contratto dice «il canone è dovuto» [contratto.pdf, p. 2]",
     "P(Il contratto dice «il canone è dovuto» @{contratto.pdf|2||il canone è dovuto})"},
    {"citationFollowedByAnAddressIsNoLink", "[atto.pdf, p. 3](https://example.com)",
     "P(@{atto.pdf|3||}(<https://example.com>{https://example.com}))"},
    {"sourceLinkLabelledLikeACitationIsOneLink",
     "[atto.pdf, p. 3](jelvor-source://d09026566b8b62b4132bacd619690ceaa584df60dddfe183e8af94b5988d41ee/3?name=atto.pdf).",
     "P(<jelvor-source://d09026566b8b62b4132bacd619690ceaa584df60dddfe183e8af94b5988d41ee/3?name=atto.pdf>{atto.pdf, p. 3}.)"},
    {"citationInsideLinkText", "[see [atto.pdf, p. 3]](https://example.com)",
     "P(<https://example.com>{see @{atto.pdf|3||}})"},
    {"citationInCodeSpanStaysCode", "`[atto.pdf, p. 3]`", "P(`[atto.pdf, p. 3]`)"},
    // Inline math, second.
    {"inlineMath", "Area $\\pi r^2$ here", "P(Area M{\\pi r^2} here)"},
    {"noEmphasisInsideMath", "$a*b*c$ and $x_1 + y_1$", "P(M{a*b*c} and M{x_1 + y_1})"},
    {"escapesInsideMathStayRaw", "$\\{a\\}$", "P(M{\\{a\\}})"},
    {"escapedDollarIsADollar", "\\$5 and \\$6", "P($5 and $6)"},
    {"twoAmountsAreMath", "It costs $5 and $6 today", "P(It costs M{5 and }6 today)"},
    {"mathNeverSpansLines", "$a\nb$", "P($a b$)"},
    {"mathInsideCodeSpanStaysCode", "`$x$`", "P(`$x$`)"},
    {"mathInLinkDestinationStaysAddress", "[t](https://example.com/$a$)", "P(<https://example.com/$a$>{t})"},
    {"mathAroundACitationWins", "$a [atto.pdf$, p. 3]", "P(M{a [atto.pdf}, p. 3])"},
    {"pricesInTableCellsStayApart", "| fee | total |\n|---|---|\n| $5 | $10 |", "T{fee,total/$5,$10}"},
    {"mathInTableCell", "| x |\n|---|\n| $\\alpha$ |", "T{x/M{\\alpha}}"},
    // Nothing raw, nothing fetched.
    {"rawHtmlIsText", "<script>alert(1)</script>", "HTML:<script>alert(1)</script>"},
    {"inlineHtmlIsText", "a <img src=x onerror=y> b", "P(a <img src=x onerror=y> b)"},
    {"imageShowsItsDescriptionOnly", "![a *chart*](https://example.com/x.png)", "P(a chart)"},
    {"tokenCharactersInTheInputSurvive", "a\x01" "0\x02 b", "P(a\x01" "0\x02 b)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkdownBlocksFromText, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return info.param.name; });

// A plain TEST can share the name with the TEST_P above: the parameterised suite is registered
// with the prefix Cases/, so the two stay separate suites.
TEST(MarkdownBlocksFromText, TableKeepsItsColumnAlignment)
{
    const MarkdownBlocks blocks = MarkdownParser::parse(u"| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].align, (std::vector<MarkdownBlock::Align>{MarkdownBlock::Align::left, MarkdownBlock::Align::center,
                                                                   MarkdownBlock::Align::right}));
}

TEST(MarkdownBlocksFromText, LinkTextIsThePlainTextOfItsRuns)
{
    const MarkdownBlocks blocks = MarkdownParser::parse(u"[**bold** `code` $x$](https://example.com \"Title\")");
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].inlines.links.size(), 1u);
    // Emphasis and code lose their marks in the link's text, but a formula keeps its dollars.
    EXPECT_EQ(blocks[0].inlines.links[0].text, QStringLiteral("bold code $x$"));
    EXPECT_EQ(blocks[0].inlines.links[0].title, QStringLiteral("Title"));
}

// Input that must neither crash nor hang, and must still show its text.
TEST(MarkdownBadInput, DeepEmphasisIsRead)
{
    // The x keeps the line from being read as a rule, which a line of asterisks alone would be.
    const QString text = QString(10000, u'*') + u'x' + QString(10000, u'*');
    const MarkdownBlocks blocks = MarkdownParser::parse(text);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(blocks[0].inlines.plainText().contains(u'x'));
}

TEST(MarkdownBadInput, DeepQuotesAndListsStopIndentingAtTheLimit)
{
    for (const QString& mark : {QStringLiteral("> "), QStringLiteral("- ")}) {
        QString text;
        for (int i = 0; i < 10000; ++i)
            text += mark;
        text += u'x';
        const MarkdownBlocks blocks = MarkdownParser::parse(text);
        int depth = 0;
        const MarkdownBlocks* level = &blocks;
        // Follows the first block of each level down, through a quote's children or a list's first
        // item, and counts every quote or list as one step. A list is taken to have at least one
        // item.
        while (!level->empty() && (level->front().kind == MarkdownBlock::Kind::quote || level->front().kind == MarkdownBlock::Kind::list)) {
            const MarkdownBlock& b = level->front();
            level = b.kind == MarkdownBlock::Kind::quote ? &b.children : &b.items.front().blocks;
            ++depth;
        }
        EXPECT_LE(depth, 2 * kMaxMarkdownNesting);
        ASSERT_FALSE(level->empty());
        // An exact match, so marks that were not turned into nesting must not turn up in the text
        // either.
        EXPECT_EQ(level->back().inlines.plainText(), QStringLiteral("x"));
    }
}

TEST(MarkdownBadInput, AMegabyteLineIsOneParagraph)
{
    QString line;
    const QString piece = QStringLiteral("word $x$ `c` [a.pdf, p. 2] *e* [l](https://example.com) ");
    // A piece has 56 characters, so the line holds 17,858 of them. The bound of 10,000 runs below
    // is far under one run for each piece, and fails only if most of the inline marks go unread.
    while (line.size() < 1'000'000)
        line += piece;
    const MarkdownBlocks blocks = MarkdownParser::parse(line);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_GT(blocks[0].inlines.runs.size(), 10000u);
}

TEST(MarkdownBadInput, PathologicalRunsStayFast)
{
    // Backtick runs of many lengths without closers, brackets and parentheses
    // without partners: each would make a naive scan quadratic.
    QString text;
    // The lengths go 2, 3, up to 300, then 1, and start over, so the next run of equal length
    // begins 45,450 characters further on. No time is measured here: a quadratic scan shows only
    // as a test that does not finish in reasonable time.
    for (int n = 1; text.size() < 400'000; ++n)
        text += QString(n % 300 + 1, u'`') + u'a';
    text += QString(100'000, u'[') + QString(100'000, u'(') + QStringLiteral("](") .repeated(50'000);
    const MarkdownBlocks blocks = MarkdownParser::parse(text);
    EXPECT_FALSE(blocks.empty());
}

TEST(MarkdownBadInput, LoneSurrogatesBecomeReplacementCharacters)
{
    QString text = QStringLiteral("a b $x$ c");
    // Positions 1 and 7 are the blanks after the a and after the formula. The two halves stand
    // apart, so neither can pair with the other.
    text[1] = QChar(0xD800);
    text[7] = QChar(0xDC00);
    const MarkdownBlocks blocks = MarkdownParser::parse(text);
    ASSERT_EQ(blocks.size(), 1u);
    const QString plain = blocks[0].inlines.plainText();
    EXPECT_TRUE(plain.startsWith(u'a'));
    EXPECT_TRUE(plain.contains(QStringLiteral("$x$")));
    for (const QChar c : plain)
        EXPECT_FALSE(c.isSurrogate());
}

TEST(MarkdownBadInput, UnbalancedDollarsAndFencesStayText)
{
    EXPECT_EQ(describe(MarkdownParser::parse(u"one $ two")), "P(one $ two)");
    // The first dollar stays text and the second opens the formula, since only a single dollar
    // closes it.
    EXPECT_EQ(describe(MarkdownParser::parse(u"$$x and y$")), "P($M{x and y})");
    EXPECT_EQ(describe(MarkdownParser::parse(u"``a` b")), "P(``a` b)");
}

} // namespace
