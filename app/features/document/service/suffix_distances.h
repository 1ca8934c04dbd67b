#pragma once

// Internal to the version comparison: how far apart the ends of two line
// sequences are, for any pair of starting points.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillory::detail {

// The edit distances (lines removed plus lines added) between every suffix
// a[p:] and b[q:] of two sequences of line numbers, answered in constant
// time from the furthest-reaching paths of Myers' difference algorithm run
// from the two ends. Building costs time and room in proportion to the
// square of the distance between the whole sequences (plus their lengths),
// not to the product of their lengths.
class SuffixDistances {
public:
    // Gives up (ok() false) when the paths would take more than
    // `maxEntries` numbers.
    SuffixDistances(const std::vector<int>& a, const std::vector<int>& b, std::size_t maxEntries);

    bool ok() const { return ok_; }
    // The distance between the whole sequences.
    int total() const { return total_; }
    // Whether the distance between a[p:] and b[q:] is at most `t`.
    bool atMost(std::size_t p, std::size_t q, int t) const;

private:
    // Furthest x on diagonal k = x − y reached with d edits from the ends
    // (x, y counted from the ends backwards): level d at offset d(d+1)/2,
    // diagonals −d, −d+2, …, d.
    int reach(int d, int k) const { return reach_[std::size_t(d) * std::size_t(d + 1) / 2 + std::size_t((k + d) / 2)]; }

    std::size_t n_ = 0;
    std::size_t m_ = 0;
    int total_ = 0;
    bool ok_ = false;
    std::vector<int> reach_;
};

} // namespace quillory::detail
