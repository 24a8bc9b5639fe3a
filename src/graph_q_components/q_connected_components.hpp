// q-connected components of a graph's clique complex, for every level.
#pragma once

#include "graph_q_components/adjacency.hpp"
#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

// Entry q holds the components of level q (the cliques of at least q + 1 vertices, joined when they
// share q + 1 vertices), each as the ascending union of its cliques' vertex labels; one entry per
// component, in unspecified order. Cliques have at most K vertices: K = max_q (0 counts as 1), or the
// vertex count when absent. Levels run from 0 to m - 1, m the size of the largest such clique.
ComponentLevels find_all_q_connected_components(const Adjacency& graph, MaxQ max_q,
                                                const Interrupt& interrupt = {});

}  // namespace facetry
