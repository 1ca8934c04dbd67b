#include "ui/document/follow_items.h"

#include <algorithm>

namespace quillory {

namespace {

// Beyond this many comparisons the middle of the lists is not aligned item
// by item (a table of thousands of rows replaced whole).
constexpr long long kMostComparisons = 1'000'000;

} // namespace

std::vector<int> followItems(int oldCount, int newCount, const std::function<bool(int, int)>& same)
{
    std::vector<int> map(std::size_t(std::max(0, oldCount)), -1);
    int head = 0;
    while (head < oldCount && head < newCount && same(head, head)) {
        map[std::size_t(head)] = head;
        ++head;
    }
    int oldEnd = oldCount;
    int newEnd = newCount;
    while (oldEnd > head && newEnd > head && same(oldEnd - 1, newEnd - 1)) {
        --oldEnd;
        --newEnd;
        map[std::size_t(oldEnd)] = newEnd;
    }
    const int a = oldEnd - head;
    const int b = newEnd - head;
    if (a == 0)
        return map;

    // The matched pairs of the middle, in order, as (old, new).
    std::vector<std::pair<int, int>> pairs;
    if (b > 0 && (long long)(a) * b <= kMostComparisons) {
        // Longest common subsequence, read back from the end.
        std::vector<int> lengths(std::size_t(a + 1) * std::size_t(b + 1), 0);
        auto at = [&](int i, int j) -> int& { return lengths[std::size_t(i) * std::size_t(b + 1) + std::size_t(j)]; };
        for (int i = a - 1; i >= 0; --i)
            for (int j = b - 1; j >= 0; --j)
                at(i, j) = same(head + i, head + j) ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        int i = 0;
        int j = 0;
        while (i < a && j < b) {
            if (same(head + i, head + j)) {
                pairs.emplace_back(head + i, head + j);
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    // Between two matches, stretches of equal length are the same items edited.
    int previousOld = head - 1;
    int previousNew = head - 1;
    pairs.emplace_back(oldEnd, newEnd);
    for (const auto& [i, j] : pairs) {
        if (i - previousOld == j - previousNew)
            for (int k = 1; previousOld + k < i; ++k)
                map[std::size_t(previousOld + k)] = previousNew + k;
        if (i < oldEnd)
            map[std::size_t(i)] = j;
        previousOld = i;
        previousNew = j;
    }
    // What is left and found unchanged elsewhere moved (a sorted table).
    if (b > 0 && (long long)(a) * b <= kMostComparisons) {
        std::vector<bool> taken(std::size_t(newCount), false);
        for (const int to : map)
            if (to >= 0)
                taken[std::size_t(to)] = true;
        for (int i = head; i < oldEnd; ++i) {
            if (map[std::size_t(i)] >= 0)
                continue;
            for (int j = head; j < newEnd; ++j) {
                if (!taken[std::size_t(j)] && same(i, j)) {
                    map[std::size_t(i)] = j;
                    taken[std::size_t(j)] = true;
                    break;
                }
            }
        }
    }
    return map;
}

} // namespace quillory
