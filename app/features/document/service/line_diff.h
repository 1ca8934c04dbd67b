#pragma once

// Internal to the version comparison: the line difference of two sequences
// of line numbers (equal lines, equal numbers), in room that grows with the
// lengths of the sequences and never with their product.

#include <cstdint>
#include <vector>

namespace quillory::detail {

// The steps of the walk over the table of longest common subsequences of
// every pair of suffixes, from the start: a line that is the same on both
// sides is kept; at a line that differs, the old line goes first unless
// dropping it would keep fewer lines than dropping the new one.
//
// The table itself is never built. Versions near each other are walked
// from Myers' furthest-reaching paths, which take room in the square of
// their distance. Farther apart, the walk is cut in two at the middle old
// line, where it is found by one sweep from the far end (divide and
// conquer, as in Hirschberg's and Myers' linear-space algorithms, but
// finding this walk's own crossing rather than that of any longest common
// subsequence, so that ties go the same way), and each half is walked the
// same way. A sweep follows only the pairs of equal lines when they are
// few (the thresholds of Hunt and Szymanski), else every cell of its band
// of the table. Room stays in proportion to the lengths; time is in
// proportion to the product of the lengths at worst, far less when the
// versions are near each other or few lines are equal.
class LineDiff {
public:
    enum class Step : std::uint8_t { same, removed, added };
    enum class Sweep { automatic, sparse, dense }; // sparse and dense for the tests

    static std::vector<Step> walk(const std::vector<int>& a, const std::vector<int>& b,
                                  Sweep sweep = Sweep::automatic);
};

} // namespace quillory::detail
