/*
 * Checks how a reply is cut into text, display math and fences. parseSegments is compared with
 * literals first and then serves as the reference for SegmentStream, which is given ever longer
 * prefixes of a reply and must match a fresh parse after each. A third group parses every text
 * segment together with its link definitions and expects the blocks of the whole reply. The
 * streaming tests cannot notice a mistake that both sides share, so the table of cases is what
 * fixes the cutting itself.
 */
#include "ui/chat/markdown/markdown_parser.h"
#include "ui/chat/markdown/markdown_segments.h"
#include "ui/chat/markdown/segment_stream.h"

#include "long_answers.h"
#include "markdown_describe.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillory;
using namespace quillory::testing;

namespace {

struct SegmentCase {
    const char* name;
    const char* text;
    const char* segments;
};

class SegmentSplitting : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentSplitting, GivesTheSegmentsInTextOrder)
{
    EXPECT_EQ(describeSegments(parseSegments(QString::fromUtf8(GetParam().text))), GetParam().segments);
}

// A text segment ends with a line break even when the input has none, but one cut off by a formula
// keeps its text as it stood: "Before\n\n" or "and ". Definitions are given in the order the block
// names them, not the order they were written, so "[Other][] [REF]" gets [other] before [ref].
// Where a definition is not a plain line of its own, the expected result is one segment with
// nothing taken out. A fence of three backticks is closed neither by a mark with a language nor by
// four backticks.
const SegmentCase kSegmentCases[] = {
    {"empty", "", ""},
    {"blankOnly", " \n\t\n", ""},
    {"oneParagraph", "Hello", "text:Hello\n"},
    {"paragraphsSplitAtBlankLines", "One\n\nTwo", "text:One\n | text:Two\n"},
    {"paragraphThenListItem", "Para\n\n- item", "text:Para\n | text:- item\n"},
    {"listItemsStayTogether", "- a\n\n- b", "text:- a\n\n- b\n"},
    {"indentedContinuationStaysWithTheList", "- a\n\n  more", "text:- a\n\n  more\n"},
    {"orderedItemWithParenthesisStartsABlock", "Para\n\n1) \n", "text:Para\n | text:1) \n"},
    {"paragraphAfterListStartsABlock", "- a\n\nAfter", "text:- a\n | text:After\n"},
    {"definitionsApartAreLeftOutAndEachBlockGetsThoseItNames",
     "One [ref]\n\nTwo\n\n[ref]: http://x.example\n[other]: <y> \"T\"\n\nThree [Other][] [REF]",
     "{[ref]: http://x.example\n}text:One [ref]\n | text:Two\n | {[other]: <y> \"T\"\n[ref]: http://x.example\n}text:Three [Other][] [REF]\n"},
    {"definitionOpeningAParagraphKeepsTheWholeTextTogether", "One [ref]\n\n[ref]: http://x.example\nThree",
     "text:One [ref]\n\n[ref]: http://x.example\nThree\n"},
    {"definitionOverTwoLinesKeepsTheWholeTextTogether", "One [ref]\n\n[ref]:\nhttp://x.example\n\nTwo",
     "text:One [ref]\n\n[ref]:\nhttp://x.example\n\nTwo\n"},
    {"definitionNeedsAtMostThreeBlanks", "One\n\n    [ref]: x\n\nTwo", "text:One\n\n    [ref]: x\n | text:Two\n"},
    {"displayMathBetweenParagraphs", "Before\n\n$$\\frac{a}{b}$$\n\nAfter",
     "text:Before\n\n | math:\\frac{a}{b} | text:After\n"},
    {"displayMathSpansLinesAndIsTrimmed", "$$\n x^2 \n$$", "math:x^2"},
    {"loneDisplayDollarsStayText", "costs $$ a lot", "text:costs $$ a lot\n"},
    {"twoFormulasNonGreedy", "$$a$$ and $$b$$", "math:a | text: and  | math:b"},
    {"fenceWithLanguage", "```python\nprint(1)\n```", "fence(python):print(1)"},
    {"fenceOnAnIndentedLine", "Text\n    ```js\n    x\n    ```\nAfter",
     "text:Text\n | fence(js):    x | text:After\n"},
    {"unclosedFenceTakesEveryRemainingLine", "```\na\n\nb", "open():a\n\nb"},
    {"fenceMarkWithLanguageInsideIsBody", "```\n```python\n````\n```", "fence():```python\n````"},
    {"cardFenceInfoIsTrimmed", "```ui:  norms  \n{}\n```", "fence(ui:  norms):{}"},
    {"crlfAndCrAreLineBreaks", "a\r\n\r\nb\rc", "text:a\n | text:b\nc\n"},
    {"dollarsInsideAFenceStayCode", "```\n$$x$$\n```", "fence():$$x$$"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SegmentSplitting, ::testing::ValuesIn(kSegmentCases),
                         [](const auto& info) { return info.param.name; });

TEST(SegmentSplitting, FindsDisplayMathInATextWithALoneSurrogate)
{
    // As a reply streamed so far may end, or as the agent may have written it.
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    // The blank line after the formula makes no segment of its own, hence two and not three.
    const MarkdownSegments ending = parseSegments(QStringLiteral("$$x$$\n\nA ") + high);
    ASSERT_EQ(ending.size(), 2u);
    EXPECT_EQ(ending[0], MarkdownSegment::math(QStringLiteral("x")));
    EXPECT_EQ(ending[1], MarkdownSegment::text(QStringLiteral("A ") + high + QChar(u'\n')));
    // The four are the lone half with its blank, the formula a, the text between, and the formula
    // c.
    const MarkdownSegments starting = parseSegments(low + QStringLiteral(" $$a$$ b $$c$$"));
    ASSERT_EQ(starting.size(), 4u);
    EXPECT_EQ(starting[1], MarkdownSegment::math(QStringLiteral("a")));
    EXPECT_EQ(starting[3], MarkdownSegment::math(QStringLiteral("c")));
}

TEST(SegmentSplitting, CardTypeIsTheTrimmedRestAfterThePrefix)
{
    const MarkdownSegments s = parseSegments(QStringLiteral("```ui:  case_analysis \n{}\n```\n```UI:norms\n```"));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(s[0].isCardFence());
    EXPECT_EQ(s[0].cardType(), QStringLiteral("case_analysis"));
    EXPECT_FALSE(s[1].isCardFence()); // the prefix is case-sensitive
}

// A reply streamed in pieces must end, and pass through, exactly what a
// one-shot parse of the same text gives.
void expectStreamMatchesOneShot(const QString& text, const std::vector<qsizetype>& cuts, int* wholeParses = nullptr)
{
    // One stream serves all the cuts, so each update builds on the state the earlier ones left.
    // The cuts must ascend, or a prefix would not extend the one before it.
    SegmentStream stream;
    for (const qsizetype cut : cuts) {
        const QString prefix = text.left(cut);
        const MarkdownSegments& got = stream.update(prefix);
        // A failed ASSERT leaves only this helper; the caller goes on with its next text or round.
        ASSERT_EQ(describeSegments(got), describeSegments(parseSegments(prefix))) << "after " << cut << " characters";
        // Whole parses within the first 100 characters are not counted.
        if (wholeParses && stream.lastUpdateWasWhole() && cut > 100)
            ++*wholeParses;
    }
}

// Several texts change the meaning of what came before: a lone $$ that finds its partner two
// paragraphs later, or a definition that arrives after the blocks naming it. The text with \r\n
// breaks has prefixes that end between the two characters.
const char* const kStreamTexts[] = {
    "# Title\n\nA paragraph with $x$ and [doc.pdf, p. 3].\n\n- one\n- two\n\n  continued\n\nAfter the list.\n\n"
    "```python\nprint(1)\n```\n\nText $$\\frac{1}{2}$$ more.\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nEnd.",
    "Costs $$5 here\n\nAnd later\n\npaired $$ at last.\n\nTail",
    "One\n\nTwo\n\nThree\n\n[ref]: http://example.com\n\nFour [ref]",
    "Uses [a] and [b][B].\n\n$$x$$\n\nThen [c].\n\n[a]: https://a.example\n\nMore [a].\n\n[b]: https://b.example 'B'\n[c]: <https://c.example>\n",
    "Para\r\n\r\nNext\r\rLast\r\n```\r\ncode\r\n```\r\nafter",
    "```ui:norms\n{\"items\":[]}\n```\n\n````\nnot a fence close\n```\n\n1. a\n\n2. b\n\nx",
    "- a\n\n1\n1.\n\n- b\n\n  c\n\nd",
    // A pair of dollar signs that opens a block and finds its partner later:
    // the block before it must end as the one-shot parse ends it.
    "Formula:\n\n$$a\n\n> b\n\nc$$ after\n\nTail",
    // Characters outside the basic plane: some prefixes end between the two
    // halves of one, after a formula the one-shot parse must still find.
    "$$\\left( \\begin{pmatrix} a \\end{pmatrix} \\right)$$\n\n$\xf0\x9f\x98\x80\xf0\xa1\xa1\xa1 x$$\n\n"
    "$\xf0\xa1\xa1\xa1 and $\\text{ciao}$ \xf0\x9f\x98\x80\n",
};

TEST(SegmentStreaming, EveryPrefixMatchesTheOneShotParse)
{
    for (const char* raw : kStreamTexts) {
        const QString text = QString::fromUtf8(raw);
        std::vector<qsizetype> cuts;
        // Runs from the empty prefix to the full text, both included. Positions count UTF-16
        // units, which is how a prefix can split a character in two.
        for (qsizetype i = 0; i <= text.size(); ++i)
            cuts.push_back(i);
        expectStreamMatchesOneShot(text, cuts);
    }
}

TEST(SegmentStreaming, RandomDeltasMatchTheOneShotParse)
{
    // A fixed seed gives the same cuts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const char* raw : kStreamTexts) {
        const QString text = QString::fromUtf8(raw);
        for (int round = 0; round < 20; ++round) {
            std::vector<qsizetype> cuts;
            for (qsizetype at = 0; at < text.size();) {
                // Steps of 1 to 12 characters, held to the end of the text: from 95 of 100 a step
                // of 9 gives 100, so the last cut is the full text.
                at = std::min(text.size(), at + 1 + qsizetype(random() % 12));
                cuts.push_back(at);
            }
            expectStreamMatchesOneShot(text, cuts);
        }
    }
}

// A reply of text only, cut into segments, each read with the definitions it
// was given: the blocks, their links among them, are those of the whole.
struct ApartCase {
    const char* name;
    QString text;
    // The expected number of segments; 0 leaves the number unchecked.
    std::size_t segments;
};

class DefinitionsApart : public ::testing::TestWithParam<ApartCase> {};

TEST_P(DefinitionsApart, EachSegmentLinksAsTheWholeReply)
{
    const MarkdownSegments segments = parseSegments(GetParam().text);
    if (GetParam().segments > 0) {
        EXPECT_EQ(segments.size(), GetParam().segments);
    }
    MarkdownBlocks cut;
    for (const MarkdownSegment& segment : segments) {
        // The texts of these cases must hold no fence or display math, since only text segments
        // are parsed and joined here.
        ASSERT_EQ(segment.kind, MarkdownSegment::Kind::text);
        for (MarkdownBlock& block : MarkdownParser::parse(segment.markdown()))
            cut.push_back(std::move(block));
    }
    const MarkdownBlocks whole = MarkdownParser::parse(GetParam().text);
    ASSERT_EQ(cut.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_TRUE(cut[i] == whole[i]) << "block " << i;
}

// A count of 1 has two meanings. In labelsCaseFoldedAndSpacesCollapsed there is just one
// paragraph, and its definitions are lifted out; in the three KeepsTheReplyWhole cases the reply
// is not cut at all, because reading the definitions apart could change its links. The count of 3
// in the second case is the paragraph, the list and the quote, with both definition runs left out.
const ApartCase kApartCases[] = {
    {"definitionsAtTheFarEnd", quillory::testing::denseReply(20'000, quillory::testing::DenseForm::referenceLinks), 0},
    {"firstDefinitionOfALabelWins",
     QStringLiteral("[One][a] and [two].\n\n[A]: https://first.example\n\n- [a] in a list\n\n[a]: https://second.example\n"
                    "[Two]:   https://two.example  (Title)\n\n> [two] quoted, [unknown]\n"),
     3},
    {"labelsCaseFoldedAndSpacesCollapsed",
     QStringLiteral("[x][Città  Vecchia] and [y][ÀB]\n\n[città vecchia]: https://c.example\n[àb]: https://a.example\n"), 1},
    {"aFoldingNotFollowedKeepsTheReplyWhole",
     QStringLiteral("[x][Straße]\n\nMore\n\n[STRASSE]: https://s.example\n"), 1},
    {"aDefinitionInAListItemKeepsTheReplyWhole",
     QStringLiteral("[x][b]\n\n- [b]: https://in-item.example\n\n[a]: https://a.example\n"), 1},
    {"anHtmlBlockKeepsTheReplyWhole",
     QStringLiteral("[x][a]\n\n<!--\n\n[a]: https://hidden.example\n\n-->\n\n[a]: https://a.example\n"), 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, DefinitionsApart, ::testing::ValuesIn(kApartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefinitionsApart, ADenseReplyWithItsDefinitionsAtTheEndIsCutIntoItsParagraphs)
{
    const QString reply = quillory::testing::denseReply(20'000, quillory::testing::DenseForm::referenceLinks);
    const MarkdownSegments segments = parseSegments(reply);
    // The definitions follow the last paragraph after a blank line, so there are as many blank
    // lines as paragraphs. Labels count from 1: segment 0 gets [m1].
    const qsizetype paragraphs = reply.count(QStringLiteral("\n\n"));
    ASSERT_EQ(qsizetype(segments.size()), paragraphs);
    // Each paragraph is given the one definition it names.
    for (std::size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ(segments[i].definitions, QStringLiteral("[m%1]: https://example.com/massime/%1\n").arg(i + 1));
}

TEST(SegmentStreaming, ParsesOnlyTheTailWhileTheReplyGrows)
{
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("Paragraph %1 with some words.\n\n").arg(i);
    std::vector<qsizetype> cuts;
    // The text has 1,540 characters, so the cuts run from 10 to 1,530. None of those past 100 may
    // cause a whole parse.
    for (qsizetype at = 10; at < text.size(); at += 10)
        cuts.push_back(at);
    int whole = 0;
    expectStreamMatchesOneShot(text, cuts, &whole);
    EXPECT_EQ(whole, 0);
}

TEST(SegmentStreaming, LateDefinitionReachesTheEarlierBlocks)
{
    SegmentStream stream;
    stream.update(QStringLiteral("One [r]\n\nTwo\n\n"));
    EXPECT_EQ(stream.segments().size(), 2u);
    // The definition changes a block that had already ended, so parsing the tail alone would leave
    // the first segment without it.
    stream.update(QStringLiteral("One [r]\n\nTwo\n\n[r]: http://x.example\n"));
    EXPECT_TRUE(stream.lastUpdateWasWhole());
    ASSERT_EQ(stream.segments().size(), 2u);
    EXPECT_EQ(stream.segments()[0].definitions, QStringLiteral("[r]: http://x.example\n"));
    // A definition that would open a paragraph still joins the run.
    stream.update(QStringLiteral("One [r]\n\nTwo\n\n[r]: http://x.example\nText"));
    EXPECT_EQ(stream.segments().size(), 1u);
}

TEST(SegmentStreaming, ATextThatDoesNotExtendTheOldOneIsParsedWhole)
{
    SegmentStream stream;
    stream.update(QStringLiteral("One\n\nTwo\n\nThree"));
    // The new text is longer than the old one but differs from its first character, so its length
    // alone cannot tell that it is no continuation.
    stream.update(QStringLiteral("Other\n\nTwo\n\nThree and more"));
    EXPECT_TRUE(stream.lastUpdateWasWhole());
    EXPECT_EQ(describeSegments(stream.segments()), "text:Other\n | text:Two\n | text:Three and more\n");
}

} // namespace
