// Applying one pair of sets at all the levels it joins, for the routes that meet each pair once and
// keep one Dsu per level.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/dsu.hpp"

namespace facetry {

// Joins s and t, which share `shared` >= 3 vertices, at levels shared - 1 down to 2, until they are
// joined already: the partition of a level refines the one below. O(α) per level joined, plus one.
inline void join_pair_at_levels(std::vector<Dsu>& levels, std::uint32_t s, std::uint32_t t, std::uint32_t shared) {
    for (auto q = static_cast<std::uint32_t>(std::min<std::size_t>(shared - 1, levels.size() - 1)); q >= 2; --q) {
        // Most pairs met are joined already; one parent in common shows it without the finds.
        if (levels[q].parent[s] == levels[q].parent[t] || !levels[q].unite(s, t)) break;
    }
}

}  // namespace facetry
