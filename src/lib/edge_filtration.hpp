// Weighted edges as a filtration: one step per edge with a finite weight, in ascending order of
// weight, edges of equal weight in their input order (-0.0 and 0.0 count as equal and keep their
// bits), over dense vertex indices.
#pragma once

#include <vector>

#include "lib/relabelling.hpp"
#include "lib/types.hpp"

namespace facetry {

struct EdgeFiltration {
    std::vector<double> weights;  // weights[s]: the weight of step s, non-decreasing
    DenseEndpoints endpoints;     // the labels, and the dense ends of step s at ends[2s], ends[2s + 1]
};

// Drops the edges of non-finite weight (NaN, ±infinity) and sorts the others stably: O(E log E).
EdgeFiltration edge_filtration(std::vector<WeightedEdge> edges);

}  // namespace facetry
