/*
 * Pins the arithmetic behind page building with hand-computed cases: the two-column split, block
 * weights, the cover date and the accent tints. The first three tests run a table through one
 * function and print the input, so a failure names its row.
 */
#include "features/document/render/page_builder.h"
#include "features/document/render/pdf_renderer.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::pdfpage;

// A section stays left while the weight already there plus half its own is at most half the total.
// With 10, 10, 500 the half is 260, and 20 + 250 = 270 sends the last one right.
TEST(TwoColumnBalance, SectionsGoRightOnlyPastHalfTheTotalWeight)
{
    struct Case {
        std::vector<std::int64_t> weights;
        std::size_t left;
    };
    const Case cases[] = {
        {{}, 0},
        {{500}, 1},             // the first section always goes left
        {{100, 100}, 1},        // 100 + 50 > 100
        {{60, 80, 60}, 2},      // 60 + 40 = 100 stays left; 140 + 30 > 100
        {{10, 10, 500}, 2},     // a heavy last section goes right: 20 + 250 > 260
        {{300, 10, 10}, 1},     // once a section went right all later ones follow
        {{50, 50, 50, 50}, 2},  // equality stays left: 50 + 25 = 75 ≤ 100; 100 + 25 > 100
    };
    for (const Case& c : cases)
        EXPECT_EQ(leftSectionCount(c.weights), c.left) << ::testing::PrintToString(c.weights);
}

TEST(TwoColumnBalance, BlockWeights)
{
    struct Case {
        const char* json;
        // Weights are whole numbers and text length is divided as integers: 8 / 3 + 30 is 32. Two
        // emoji are 4 code units, so 31; counted as 2 characters they would give 30.
        std::int64_t weight;
    };
    const Case cases[] = {
        {R"({"type":"image","height":120.5})", 121}, // halves away from zero
        {R"({"type":"image","height":120.49})", 120},
        {R"({"type":"image"})", 180},
        {R"({"type":"metrics","items":[]})", 90},
        {R"({"type":"table","rows":[["a"],["b"],["c"]]})", 22 * 3 + 60},
        {R"({"type":"paragraph","text":"abcdefgh"})", 8 / 3 + 30},
        {R"({"type":"heading","text":"","level":1})", 30},
        {R"({"type":"quote","text":"ab","author":"c"})", 6 / 3 + 30}, // "ab — c"
        {R"({"type":"paragraph","text":"😀😀"})", 4 / 3 + 30},        // UTF-16 code units
    };
    for (const Case& c : cases)
        EXPECT_EQ(blockWeight(*DocBlock::fromJson(json::parse(c.json))), c.weight) << c.json;
}

TEST(CoverDate, ItalianMonthAndYearOfTheLastChange)
{
    struct Case {
        const char* iso;
        const char* text;
    };
    // The first and last instants of a year catch a month index off by one. The case with a Z lies
    // mid-month, where no zone shift changes the month.
    const Case cases[] = {{"2025-03-14T10:30:00.000", "marzo 2025"},
                          {"2024-01-01T00:00:00.000", "gennaio 2024"},
                          {"2026-12-31T23:59:59.999", "dicembre 2026"},
                          {"2025-08-15T12:00:00.000Z", "agosto 2025"}};
    for (const Case& c : cases)
        EXPECT_EQ(coverDate(*DateTime::parseIso8601(QString::fromLatin1(c.iso))), QString::fromUtf8(c.text)) << c.iso;
}

TEST(RenderStyle, TintsAreTheAccentLaidOverWhite)
{
    const Style style(0xFF4A7CFF, Fonts{});
    EXPECT_EQ(style.accent(), QColor(0x4A, 0x7C, 0xFF));
    // 1 − (1 − c) × x per channel.
    auto expect = [](const QColor& c, qreal x) {
        return QColor::fromRgbF(float(1 - (1 - c.redF()) * x), float(1 - (1 - c.greenF()) * x),
                                float(1 - (1 - c.blueF()) * x));
    };
    // Compared as 8-bit rgb(), because QColor keeps finer channels than that and would differ on
    // rounding alone.
    EXPECT_EQ(style.soft().rgb(), expect(style.accent(), 0.07).rgb());
    EXPECT_EQ(style.line().rgb(), expect(style.accent(), 0.16).rgb());
    EXPECT_EQ(Style::mix(QColor(0, 0, 0), 0.5).rgb(), QColor::fromRgbF(0.5f, 0.5f, 0.5f).rgb());
    EXPECT_EQ(Style::mix(QColor(0, 0, 0, 0), 1).alpha(), 255);
    EXPECT_DOUBLE_EQ(kA4AspectRatio, 210.0 / 297.0);
}
