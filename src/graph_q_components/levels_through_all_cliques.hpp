// The graph's levels from every clique of at most K vertices: the cliques are registered size by size,
// and level q joins its (q + 1)-vertex cliques through the (q + 2)-vertex cliques of the level above.
// Cost: the registration, O(c K) hash probes for c cliques, and C(s, s - 1) facet lookups per clique
// of s <= K vertices. Faster than the route through the maximal cliques where the cliques up to K are
// few next to the maximal cliques' vertex incidences (dense graphs under a small bound).
#pragma once

#include <cstdint>

#include "graph_q_components/adjacency.hpp"
#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

// Levels 0 to m - 1 for the largest clique size m <= bound (bound >= 1), as find_all_q_connected_components.
ComponentLevels levels_through_all_cliques(const Adjacency& graph, std::uint32_t bound, const Interrupt& interrupt);

}  // namespace facetry
