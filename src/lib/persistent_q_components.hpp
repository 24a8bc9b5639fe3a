// Lives of the graph q-components while weighted edges are added in ascending order of weight.
#pragma once

#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

std::vector<PersistenceRecord> calculate_persistent_q_components(std::vector<WeightedEdge> edges,
                                                                 MaxQ max_q,
                                                                 const Interrupt& interrupt = {});

}  // namespace facetry
