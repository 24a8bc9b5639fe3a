// q-connected components of an explicit list of simplices, for every level.
#pragma once

#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

// Simplex i is the set of the vertices of simplices[i] (repeats count once). Entry q of the result
// holds the components of level q as ascending simplex indices, every level ordered by smallest index
// (for disjoint sets, the lexicographic order that the engine promises).
SimplexHierarchy find_hierarchical_q_components(std::vector<std::vector<Vertex>> simplices,
                                                const Interrupt& interrupt = {});

}  // namespace facetry
