#pragma once

// Where the items of a list without ids (a table's rows and columns, a
// block's metrics) went when the list was replaced by a new version: the
// editor follows the row or column the user types in through the agent's
// changes, and commits to it, or to nothing when it is gone.
//
// Items equal in both versions are matched in order (the longest common
// run); between two matches, a stretch of old items and a stretch of new
// ones of the same length are taken as the same items edited; an old item
// left over that is found unchanged elsewhere moved there; any other old
// item is gone.

#include <functional>
#include <optional>
#include <vector>

namespace quillory {

// For each old index, its new index or -1 when it is gone. `same(i, j)`
// tells whether old item i and new item j are equal.
std::vector<int> followItems(int oldCount, int newCount, const std::function<bool(int, int)>& same);

// The new index of one old item, or none.
inline std::optional<int> followItem(int index, const std::vector<int>& map)
{
    if (index < 0 || index >= int(map.size()) || map[std::size_t(index)] < 0)
        return std::nullopt;
    return map[std::size_t(index)];
}

} // namespace quillory
