/*
 * Runs LineDiff::walk with each sweep setting and compares its steps with those read off a plain
 * longest-common-subsequence table. The tests make pairs of number lists that stand for lines; a
 * helper works out the expected steps once per pair and holds each sweep to them. Steps must match
 * one by one, so the choice between equally long results is checked too.
 */
#include "features/document/service/line_diff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace quillory::detail;

namespace {

using Steps = std::vector<LineDiff::Step>;

// The walk over the whole table, as plainly as it can be written.
Steps tableWalk(const std::vector<int>& a, const std::vector<int>& b)
{
    // L[i][j] is the length of the longest common subsequence of a from i on and b from j on. The
    // extra row and column stay 0 for an empty rest, which keeps i + 1 and j + 1 in range.
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> L(n + 1, std::vector<int>(m + 1, 0));
    // Backwards, because a cell reads the row below it and the cell to its right.
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            L[i][j] = a[i] == b[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);
    Steps out;
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (a[i] == b[j]) {
            out.push_back(LineDiff::Step::same);
            ++i;
            ++j;
        } else if (L[i + 1][j] < L[i][j + 1]) {
            // Only when dropping a[i] would lose length; a tie goes to removed. {1, 2} against {2,
            // 1} has 1 in both cells, so the walk is removed, same, added.
            out.push_back(LineDiff::Step::added);
            ++j;
        } else {
            out.push_back(LineDiff::Step::removed);
            ++i;
        }
    }
    // One side is used up by now, so at most one of these inserts adds anything.
    out.insert(out.end(), n - i, LineDiff::Step::removed);
    out.insert(out.end(), m - j, LineDiff::Step::added);
    return out;
}

std::string lineText(const std::vector<int>& lines)
{
    std::string out;
    for (const int line : lines)
        out += std::to_string(line) + ' ';
    return out;
}

void expectEveryWayWalksTheTable(const std::vector<int>& a, const std::vector<int>& b)
{
    const Steps expected = tableWalk(a, b);
    for (const auto& [sweep, name] : {std::pair{LineDiff::Sweep::automatic, "automatic"},
                                     std::pair{LineDiff::Sweep::sparse, "pairs"},
                                     std::pair{LineDiff::Sweep::dense, "cells"}}) {
        SCOPED_TRACE(name);
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // pair.
        ASSERT_EQ(LineDiff::walk(a, b, sweep), expected) << lineText(a) << "-> " << lineText(b);
    }
}

} // namespace

// Both sweeps that find where the walk crosses the middle row, the walk
// from the furthest-reaching paths and the way they are mixed must all give
// the walk of the full table, ties included.
TEST(LineDiff, EverySweepWalksAsTheFullTableOnRandomLines)
{
    std::mt19937 random(20260412);
    for (int round = 0; round < 4000; ++round) {
        // Lengths run from 0 to 47, so empty sides occur, and the few distinct values make ties
        // common.
        const int n = int(random() % 48), m = int(random() % 48), alphabet = 1 + int(random() % 9);
        std::vector<int> a(static_cast<std::size_t>(n)), b(static_cast<std::size_t>(m));
        // Some lines on one side only (numbers the other side never draws).
        for (int& line : a)
            line = int(random() % std::uint32_t(alphabet + 1));
        for (int& line : b)
            line = int(random() % std::uint32_t(alphabet + 1)) + (random() % 4 == 0 ? 100 : 0);
        expectEveryWayWalksTheTable(a, b);
    }
}

TEST(LineDiff, EverySweepWalksAsTheFullTableOnVersionsFarApart)
{
    std::mt19937 random(7);
    // numbered(301, 7) starts 0, 2, 3, 4, 5, 6, 7, 0, 9; with 0 the modulus is skipped and the
    // lines are 1 to 301, all different.
    const auto numbered = [](int count, int repeatEvery) {
        std::vector<int> lines;
        for (int i = 0; i < count; ++i)
            lines.push_back(repeatEvery && i % repeatEvery == 0 ? 0 : i + 1); // 0: a line that comes back
        return lines;
    };
    for (const int repeatEvery : {0, 7, 2}) {
        SCOPED_TRACE(repeatEvery);
        const std::vector<int> a = numbered(301, repeatEvery);
        const std::vector<int> reversed(a.rbegin(), a.rend());
        expectEveryWayWalksTheTable(a, reversed);
        std::vector<int> swapped(a.begin() + 150, a.end());
        swapped.insert(swapped.end(), a.begin(), a.begin() + 150);
        expectEveryWayWalksTheTable(a, swapped);
        // Blocks moved around, a few lines changed, some inserted.
        for (int round = 0; round < 20; ++round) {
            std::vector<int> b = a;
            for (int e = 0; e < 6; ++e) {
                const std::size_t from = random() % b.size(), length = 1 + random() % 60;
                const std::size_t to = random() % b.size();
                std::vector<int> block(b.begin() + std::ptrdiff_t(from),
                                       b.begin() + std::ptrdiff_t(std::min(b.size(), from + length)));
                // The block may have been cut short at the end of b, so its own size counts here,
                // not length.
                b.erase(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + block.size()));
                b.insert(b.begin() + std::ptrdiff_t(std::min(to, b.size())), block.begin(), block.end());
                // The lists in a stop at 301, so these numbers match nothing there.
                b[random() % b.size()] = 1000 + e;
                b.insert(b.begin() + std::ptrdiff_t(random() % b.size()), 2000 + e);
            }
            expectEveryWayWalksTheTable(a, b);
            // Ties favour removed in both directions, so this walk need not mirror the one above.
            expectEveryWayWalksTheTable(b, a);
        }
    }
}
