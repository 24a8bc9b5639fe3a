// The roots of a search over an acyclic orientation (the maximal cliques and the k-cliques, each found
// from its earliest vertex) cut into blocks of consecutive roots for worker threads (work_blocks). A
// root's work is estimated as 1 + its later degree squared (loading its candidates' rows, and the
// first level of its search). O(n) where the thread tuning allows several threads, O(1) otherwise.
#pragma once

#include "graph_q_components/adjacency.hpp"
#include "lib/work_blocks.hpp"

namespace facetry {

WorkBlocks root_blocks(const Adjacency& later);

}  // namespace facetry
