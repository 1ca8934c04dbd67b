#include "features/document/service/line_diff.h"

#include "features/document/service/suffix_distances.h"

#include <algorithm>
#include <climits>
#include <map>

namespace quillory::detail {

namespace {

// Terms used below. L[i][j] is the length of the longest common
// subsequence of a[i:] and b[j:] within the part of the table being looked
// at. The walk stands on cells (i, j); "row i" is old line i. From a cell
// where a[i] and b[j] differ the walk drops a[i] when L[i + 1][j] is still
// L[i][j], else it adds new lines up to the next copy s of a[i] and keeps
// that pair: with s the first j' >= j where b[j'] is a[i], it keeps the
// pair exactly when L[i + 1][j] <= L[i + 1][s + 1] (dropping b[j..s] costs
// the rest nothing). So from row i the walk goes on to row i + 1 at column
// j (a[i] dropped) or s + 1 (a[i] kept), a choice made from row i + 1's
// values alone.
//
// Two facts make the halves independent. The walk from any of its cells on
// is the walk of the part of the table below and right of that cell; and
// the walk up to any of its cells is the walk of the part above and left of
// it. So once the cell where the walk first reaches the middle row is
// known, each half is the same problem again.
//
// That cell is found in one sweep from the far end: going up the rows from
// the middle, f(j) says at which column the walk that stands on (i, j)
// first reaches the middle row; f is the identity at the middle row itself,
// and row i's choices give row i's f from row i + 1's. Only f's values
// along the walk itself matter.
//
// The walk keeps to the cells of the longest subsequences, so once a part's
// distance (lines removed plus lines added) is known, a sweep looks only at
// the diagonals that such a cell can lie on. Values outside them read as
// smaller than they are, never larger, which changes no choice the walk
// makes: the walk's own cells and the cells it goes on to have their true
// values.
//
// A part whose distance is small enough is walked at once from Myers'
// furthest-reaching paths (`SuffixDistances`), which take room in the
// square of the distance.

// Room for Myers' paths, in numbers per line of the part, beyond a floor.
constexpr std::size_t kPathsPerLine = 16;
constexpr std::size_t kPathsFloor = 4096;

class Walker {
public:
    Walker(const std::vector<int>& a, const std::vector<int>& b, LineDiff::Sweep sweep)
        : a_(a), b_(b), sweep_(sweep)
    {
        for (const int id : a)
            ids_ = std::max(ids_, id + 1);
        for (const int id : b)
            ids_ = std::max(ids_, id + 1);
        inA_.assign(std::size_t(ids_), 0);
        inB_.assign(std::size_t(ids_), 0);
        steps_.reserve(a.size() + b.size());
    }

    std::vector<LineDiff::Step> run() &&
    {
        solve(Part{0, int(a_.size()), 0, int(b_.size())}, -1);
        return std::move(steps_);
    }

private:
    using Step = LineDiff::Step;

    // Rows i0..i1 and columns j0..j1, walked from (i0, j0) to (i1, j1).
    struct Part {
        int i0, i1, j0, j1;
        int rows() const { return i1 - i0; }
        int columns() const { return j1 - j0; }
    };

    // The diagonals k = (i - i0) - (j - j0) that a cell of a longest
    // subsequence can lie on, for a part at `distance`: at least |k| edits
    // before the cell and |k - (rows - columns)| after it.
    struct Band {
        int lo, hi;
        // Columns of row i inside the band and the part, from the first to
        // one past the last.
        std::pair<int, int> columns(const Part& p, int i) const
        {
            const int r = i - p.i0;
            const int end = std::min(p.j1, p.j0 + r - lo + 1);
            return {std::min(std::max(p.j0, p.j0 + r - hi), end), end};
        }
    };

    static Band bandOf(const Part& p, int distance)
    {
        if (distance < 0)
            return Band{-p.columns(), p.rows()};
        const int delta = p.rows() - p.columns();
        // k >= (delta - distance) / 2 rounded up, k <= (delta + distance) / 2 rounded down.
        const int lo = -((distance - delta) / 2);
        const int hi = (distance + delta) / 2;
        return Band{std::max(lo, -p.columns()), std::min(hi, p.rows())};
    }

    // Where each line stands in b, line by line, in order: made for the
    // first sweep.
    void findCopies()
    {
        if (!copiesFrom_.empty())
            return;
        copiesFrom_.assign(std::size_t(ids_) + 1, 0);
        for (const int id : b_)
            ++copiesFrom_[std::size_t(id) + 1];
        for (std::size_t k = 1; k < copiesFrom_.size(); ++k)
            copiesFrom_[k] += copiesFrom_[k - 1];
        copies_.resize(b_.size());
        std::vector<int> fill(copiesFrom_.begin(), copiesFrom_.end() - 1);
        for (std::size_t j = 0; j < b_.size(); ++j)
            copies_[std::size_t(fill[std::size_t(b_[j])]++)] = int(j);
    }

    // The pairs of equal lines in the whole table.
    std::size_t allPairs() const
    {
        std::vector<std::size_t> inB(std::size_t(ids_), 0);
        for (const int id : b_)
            ++inB[std::size_t(id)];
        std::size_t pairs = 0;
        for (const int id : a_)
            pairs += inB[std::size_t(id)];
        return pairs;
    }

    // The copies of a[i] among b[j0..j1), as a range of copies_.
    std::pair<const int*, const int*> copiesIn(int i, int j0, int j1) const
    {
        const int id = a_[std::size_t(i)];
        const int* from = copies_.data() + copiesFrom_[std::size_t(id)];
        const int* to = copies_.data() + copiesFrom_[std::size_t(id) + 1];
        return {std::lower_bound(from, to, j0), std::lower_bound(from, to, j1)};
    }

    void put(Step step, int count) { steps_.insert(steps_.end(), std::size_t(std::max(count, 0)), step); }

    // `common`: the length of the part's longest common subsequence, or -1
    // when not known yet.
    void solve(Part p, int common)
    {
        // Equal lines where the walk stands are always kept.
        while (p.i0 < p.i1 && p.j0 < p.j1 && a_[std::size_t(p.i0)] == b_[std::size_t(p.j0)]) {
            steps_.push_back(Step::same);
            ++p.i0;
            ++p.j0;
            if (common > 0)
                --common;
        }
        if (p.i0 == p.i1 || p.j0 == p.j1) {
            put(Step::removed, p.rows());
            put(Step::added, p.columns());
            return;
        }
        if (p.rows() == 1) {
            // One old line left: kept at its first copy, if any.
            findCopies();
            const auto [from, to] = copiesIn(p.i0, p.j0, p.j1);
            if (from == to) {
                steps_.push_back(Step::removed);
                put(Step::added, p.columns());
            } else {
                put(Step::added, *from - p.j0);
                steps_.push_back(Step::same);
                put(Step::added, p.j1 - *from - 1);
            }
            return;
        }
        const int distance = common < 0 ? -1 : p.rows() + p.columns() - 2 * common;
        const std::size_t room = kPathsFloor + kPathsPerLine * std::size_t(p.rows() + p.columns());
        if (sweep_ == LineDiff::Sweep::automatic) {
            if (distance >= 0 && std::size_t(distance + 1) * std::size_t(distance + 2) / 2 <= room) {
                walkNear(p, room);
                return;
            }
            // Distance not known yet (only for the whole table): a try that
            // costs no more than a sweep over the pairs would.
            if (distance < 0 && walkNear(p, std::min(room, kPathsFloor + kPathsPerLine * allPairs())))
                return;
        }
        findCopies();
        const Band band = bandOf(p, distance);
        const int mid = p.i0 + p.rows() / 2;
        const Crossing at = sparse(p, band) ? crossingSparse(p, band, mid) : crossingDense(p, band, mid);
        solve(Part{p.i0, mid, p.j0, at.column}, at.common - at.below);
        solve(Part{mid, p.i1, at.column, p.j1}, at.below);
    }

    // --- Parts near each other: Myers' paths -------------------------------

    // The walk of a part from the furthest-reaching paths run from its end;
    // false (and nothing written) when they would take more than `room`.
    bool walkNear(const Part& p, std::size_t room)
    {
        // A line the other side lacks is never kept, so the table's values
        // are those of the sequences without such lines ("kept" lines,
        // numbered from 0 in each): the walk asks about those alone.
        for (int j = p.j0; j < p.j1; ++j)
            inB_[std::size_t(b_[std::size_t(j)])] = 1;
        for (int i = p.i0; i < p.i1; ++i)
            inA_[std::size_t(a_[std::size_t(i)])] = 1;
        std::vector<int> keptA, keptB;
        std::vector<int> beforeA(std::size_t(p.rows()) + 1), beforeB(std::size_t(p.columns()) + 1);
        for (int i = p.i0; i < p.i1; ++i) {
            beforeA[std::size_t(i - p.i0)] = int(keptA.size());
            if (inB_[std::size_t(a_[std::size_t(i)])])
                keptA.push_back(a_[std::size_t(i)]);
        }
        beforeA.back() = int(keptA.size());
        for (int j = p.j0; j < p.j1; ++j) {
            beforeB[std::size_t(j - p.j0)] = int(keptB.size());
            if (inA_[std::size_t(b_[std::size_t(j)])])
                keptB.push_back(b_[std::size_t(j)]);
        }
        beforeB.back() = int(keptB.size());
        const auto keptInA = [this](int id) { return inA_[std::size_t(id)] != 0; };
        const auto keptInB = [this](int id) { return inB_[std::size_t(id)] != 0; };

        const SuffixDistances distances(keptA, keptB, room);
        if (!distances.ok()) {
            clearMarks(p);
            return false;
        }
        // At a line that differs, the old line goes first when dropping it
        // keeps as many lines as dropping the new one: when the kept
        // sequences from just past it are one edit nearer than from here
        // (`left`, which every step that passes a kept line brings one
        // nearer).
        int left = distances.total();
        int i = p.i0;
        int j = p.j0;
        while (i < p.i1 && j < p.j1) {
            const int ai = a_[std::size_t(i)];
            const int bj = b_[std::size_t(j)];
            if (ai == bj) {
                steps_.push_back(Step::same);
                ++i;
                ++j;
                continue;
            }
            const bool oldKept = keptInB(ai);
            if (!oldKept ||
                distances.atMost(std::size_t(beforeA[std::size_t(i - p.i0)]) + 1,
                                 std::size_t(beforeB[std::size_t(j - p.j0)]), left - 1)) {
                steps_.push_back(Step::removed);
                if (oldKept)
                    --left;
                ++i;
            } else {
                steps_.push_back(Step::added);
                if (keptInA(bj))
                    --left;
                ++j;
            }
        }
        put(Step::removed, p.i1 - i);
        put(Step::added, p.j1 - j);
        clearMarks(p);
        return true;
    }

    void clearMarks(const Part& p)
    {
        for (int j = p.j0; j < p.j1; ++j)
            inB_[std::size_t(b_[std::size_t(j)])] = 0;
        for (int i = p.i0; i < p.i1; ++i)
            inA_[std::size_t(a_[std::size_t(i)])] = 0;
    }

    // --- Finding where the walk crosses the middle row ---------------------

    struct Crossing {
        int column; // where the walk first reaches the middle row
        int common; // the part's longest common subsequence
        int below;  // L at that cell: the lower half's
    };

    bool sparse(const Part& p, const Band& band) const
    {
        if (sweep_ != LineDiff::Sweep::automatic)
            return sweep_ == LineDiff::Sweep::sparse;
        // Following a pair costs a few searches; a cell of the full table a
        // few operations.
        std::int64_t cells = 0;
        std::int64_t pairs = 0;
        for (int i = p.i0; i < p.i1; ++i) {
            const auto [lo, hi] = band.columns(p, i);
            cells += std::max(hi - lo, 0);
        }
        for (int i = p.i0; i < p.i1; ++i) {
            const auto [lo, hi] = band.columns(p, i);
            const auto [from, to] = copiesIn(i, lo, hi);
            pairs += to - from;
            if (pairs * 48 > cells)
                return false;
        }
        return true;
    }

    // --- The sweep over the pairs of equal lines ---------------------------
    //
    // Row i's values as thresholds: top_[k] is the last column j where
    // L[i][j] > k, decreasing in k (so L[i][j] is the number of thresholds
    // at or past j). A copy q of a[i] raises the one threshold that
    // 1 + L[i + 1][q + 1] names to q; the copies of a row taken from the
    // left each see the row below's values.

    // How many thresholds lie past column q: L[i][q + 1].
    int pastColumn(const std::vector<int>& top, int q) const
    {
        return int(std::lower_bound(top.begin(), top.end(), q, [](int t, int col) { return t > col; }) - top.begin());
    }

    void raise(int v, int q)
    {
        if (std::size_t(v) < top_.size())
            top_[std::size_t(v)] = q;
        else
            top_.push_back(q);
    }

    Crossing crossingSparse(const Part& p, const Band& band, int mid)
    {
        top_.clear();
        for (int i = p.i1 - 1; i >= mid; --i) {
            const auto [lo, hi] = band.columns(p, i);
            const auto [from, to] = copiesIn(i, lo, hi);
            for (const int* q = from; q != to; ++q)
                raise(pastColumn(top_, *q), *q);
        }
        middleTop_ = top_;
        // f as runs of columns: each run maps to one column, or to itself.
        reach_.clear();
        reach_.emplace(p.j0, kItself);
        for (int i = mid - 1; i >= p.i0; --i) {
            const auto [lo, hi] = band.columns(p, i);
            const auto [from, to] = copiesIn(i, lo, hi);
            int previous = p.j0 - 1;
            for (const int* at = from; at != to; ++at) {
                const int q = *at;
                const int v = pastColumn(top_, q); // L[i + 1][q + 1]
                // Columns where L[i + 1] is no more than v, up to q, keep
                // the pair at q; q itself always does.
                const int last = std::size_t(v) < top_.size() ? top_[std::size_t(v)] : p.j0 - 1;
                const int first = std::min(std::max(previous, last) + 1, q);
                assignReach(first, q, reachOf(q + 1), p.j1);
                raise(v, q);
                previous = q;
            }
        }
        const int column = reachOf(p.j0);
        return Crossing{column, int(top_.size()), pastColumn(middleTop_, column - 1)};
    }

    static constexpr int kItself = INT_MIN;

    int reachOf(int j) const
    {
        const auto run = std::prev(reach_.upper_bound(j));
        return run->second == kItself ? j : run->second;
    }

    void assignReach(int lo, int hi, int column, int end)
    {
        if (hi + 1 <= end) {
            const auto run = std::prev(reach_.upper_bound(hi + 1));
            if (run->first != hi + 1)
                reach_.emplace_hint(std::next(run), hi + 1, run->second);
        }
        reach_.erase(reach_.lower_bound(lo), reach_.upper_bound(hi));
        reach_.emplace(lo, column);
    }

    // --- The sweep over every cell of the band -----------------------------

    // Row i's values from row i + 1's, in place (row_[c] is column j0 + c).
    // Off the band the row keeps what a row below held there: no more than
    // its own value, as the sweep needs.
    void denseRow(const Part& p, const Band& band, int i)
    {
        const auto [lo, end] = band.columns(p, i);
        const int ai = a_[std::size_t(i)];
        int* row = row_.data() - p.j0;
        int diagonal = row[end]; // row i + 1, one column right
        for (int j = end - 1; j >= lo; --j) {
            const int below = row[j];
            row[j] = ai == b_[std::size_t(j)] ? diagonal + 1 : std::max(below, row[j + 1]);
            diagonal = below;
        }
    }

    Crossing crossingDense(const Part& p, const Band& band, int mid)
    {
        const int width = p.columns();
        row_.assign(std::size_t(width) + 1, 0);
        for (int i = p.i1 - 1; i >= mid; --i)
            denseRow(p, band, i);
        middleRow_ = row_;
        reachDense_.resize(std::size_t(width) + 1);
        for (int c = 0; c <= width; ++c)
            reachDense_[std::size_t(c)] = p.j0 + c;
        next_.resize(std::size_t(width) + 1);
        const int* row = row_.data() - p.j0;
        int* reach = reachDense_.data() - p.j0;
        int* next = next_.data() - p.j0;
        for (int i = mid - 1; i >= p.i0; --i) {
            const auto [lo, end] = band.columns(p, i);
            const int ai = a_[std::size_t(i)];
            int copy = -1;
            for (int j = end - 1; j >= lo; --j) {
                if (ai == b_[std::size_t(j)])
                    copy = j;
                next[j] = copy;
            }
            for (int j = lo; j < end; ++j) {
                const int s = next[j];
                if (s < 0)
                    break;
                if (s == j || row[j] <= row[s + 1])
                    reach[j] = reach[s + 1];
            }
            denseRow(p, band, i);
        }
        const int column = reachDense_[0];
        return Crossing{column, row_[0], middleRow_[std::size_t(column - p.j0)]};
    }

    const std::vector<int>& a_;
    const std::vector<int>& b_;
    const LineDiff::Sweep sweep_;
    int ids_ = 0;                 // line numbers are below this
    std::vector<int> copiesFrom_; // line number → first entry in copies_
    std::vector<int> copies_;     // positions in b, grouped by line, in order
    std::vector<std::uint8_t> inA_, inB_;
    std::vector<Step> steps_;
    // Sparse sweep.
    std::vector<int> top_, middleTop_;
    std::map<int, int> reach_; // first column of a run → its column, or kItself
    // Dense sweep.
    std::vector<int> row_, middleRow_;
    std::vector<int> reachDense_;
    std::vector<int> next_;
};

} // namespace

std::vector<LineDiff::Step> LineDiff::walk(const std::vector<int>& a, const std::vector<int>& b, Sweep sweep)
{
    return Walker(a, b, sweep).run();
}

} // namespace quillory::detail
