#include "features/document/service/suffix_distances.h"

#include <algorithm>
#include <cstdlib>

namespace quillory::detail {

SuffixDistances::SuffixDistances(const std::vector<int>& a, const std::vector<int>& b, std::size_t maxEntries)
    : n_(a.size()), m_(b.size())
{
    // Myers' forward search over the reversed sequences: x counts lines of
    // a from its end, y lines of b from its end, and a diagonal k = x − y
    // holds the points x in max(0, k) … min(n, m + k). -1 marks a diagonal
    // that no path of d edits reaches inside the grid.
    const long n = long(n_), m = long(m_);
    auto same = [&](long x, long y) { return a[std::size_t(n - 1 - x)] == b[std::size_t(m - 1 - y)]; };
    for (int d = 0;; ++d) {
        const std::size_t level = reach_.size();
        if (level + std::size_t(d) + 1 > maxEntries)
            return;
        reach_.resize(level + std::size_t(d) + 1);
        for (int k = -d; k <= d; k += 2) {
            long x = -1;
            if (d == 0) {
                x = 0;
            } else {
                // A line of b added: from the furthest point of diagonal
                // k + 1 that still has a line of b left.
                if (k + 1 <= d - 1) {
                    const long r = reach(d - 1, k + 1);
                    const long from = std::min(r, m + k);
                    if (r >= 0 && from >= std::max(0L, long(k) + 1))
                        x = std::max(x, from);
                }
                // A line of a removed: from the furthest point of diagonal
                // k − 1 that still has a line of a left.
                if (k - 1 >= -(d - 1)) {
                    const long r = reach(d - 1, k - 1);
                    const long from = std::min(r, n - 1);
                    if (r >= 0 && from >= std::max(0L, long(k) - 1))
                        x = std::max(x, from + 1);
                }
            }
            if (x >= 0) {
                long y = x - k;
                while (x < n && y < m && same(x, y)) {
                    ++x;
                    ++y;
                }
                if (x >= n && y >= m)
                    ok_ = true; // the level is still finished: queries read all of it
            }
            reach_[level + std::size_t((k + d) / 2)] = int(x);
        }
        if (ok_) {
            total_ = d;
            return;
        }
    }
}

bool SuffixDistances::atMost(std::size_t p, std::size_t q, int t) const
{
    if (t < 0)
        return false;
    const long x = long(n_) - long(p);
    const long y = long(m_) - long(q);
    const long k = x - y;
    // Every point of a diagonal is as far from the ends as the diagonal's
    // parity allows, and at least the diagonal's distance from the ends'.
    // (Only levels up to the whole distance are known; the walk never asks
    // beyond it.)
    long d = std::min<long>(t, total_);
    if ((d + k) % 2 != 0)
        --d;
    if (std::labs(k) > d)
        return false;
    // Along a diagonal the distance only grows away from the ends: every
    // point up to the furthest one reached is within d.
    const int r = reach(int(d), int(k));
    return r >= 0 && x <= r;
}

} // namespace quillory::detail
