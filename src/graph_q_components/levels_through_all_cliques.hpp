// The graph's levels from every clique of at most K vertices: level q joins the cliques of q + 1
// vertices through the cliques of q + 2 vertices, whose facets for_each_clique_with_facets hands over
// by id, straight into one Dsu per level; the top level K - 1 has one component per K-clique
// and needs none. Cost: the enumeration (clique_enumeration.hpp), O(s) Dsu steps per clique of s
// vertices, and a read-out of O(s) per clique of s < K vertices. Memory: 28 bytes per clique of fewer
// than K vertices, and the result; the faces are counted before the walk, so their layers and
// Dsus are allocated once, at their size. Faster than the route through the maximal cliques
// where the cliques up to K are few next to the maximal cliques' vertex incidences (dense graphs,
// small bounds).
#pragma once

#include <cstdint>
#include <span>

#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/degeneracy.hpp"
#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

// Levels 0 to m - 1 for the largest clique size m <= bound (bound >= 1), as find_all_q_connected_components.
// The first form takes the graph ranked by degeneracy and the number of its cliques of 1 to bound - 1
// vertices by vertex count (CliqueCount::by_size, counted in full) when the caller has them already:
// the faces and their Dsus are then allocated at their size at once.
ComponentLevels levels_through_all_cliques(const RankedGraph& ranked, std::span<const std::uint64_t> faces_by_size,
                                           std::uint32_t bound, const Interrupt& interrupt);
ComponentLevels levels_through_all_cliques(const Adjacency& graph, std::uint32_t bound, const Interrupt& interrupt);

}  // namespace facetry
