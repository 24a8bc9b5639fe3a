// q-connected components of an explicit list of simplices, for every level.
#pragma once

#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

// Simplex i is the set of the vertices of simplices[i] (repeats count once). Entry q of the result
// holds the components of level q as ascending simplex indices; level 0 is ordered by smallest index.
SimplexHierarchy find_hierarchical_q_components(std::vector<std::vector<Vertex>> simplices,
                                                const Interrupt& interrupt = {});

}  // namespace facetry
