// Lives of the graph q-components while weighted edges are added in ascending order of weight.
#pragma once

#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

// The records with the graph's vertex labels (ascending), among which are all that the records hold, as
// find_all_q_connected_components gives them for a graph: the edges are relabelled once.
struct PersistentComponents {
    std::vector<Vertex> vertices;
    std::vector<PersistenceRecord> records;
};
PersistentComponents calculate_persistent_q_components(std::vector<WeightedEdge> edges, CliqueBound max_q,
                                                       const Interrupt& interrupt = {});

}  // namespace facetry
