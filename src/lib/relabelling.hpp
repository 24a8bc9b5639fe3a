// Dense relabelling of vertex labels. The distinct endpoints of an edge list, ascending, give each
// label its dense index (its position); the map is monotone, so every ascending and lexicographic
// order of labels is also one of their indices. Cost: O(E log E) to build, O(log V) per lookup.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "lib/types.hpp"

namespace facetry {

// Works for any edge type with vertex fields `u` and `v` (Edge, WeightedEdge).
template <class EdgeType>
std::vector<Vertex> sorted_endpoints(std::span<const EdgeType> edges) {
    std::vector<Vertex> labels;
    labels.reserve(2 * edges.size());
    for (const EdgeType& edge : edges) {
        labels.push_back(edge.u);
        labels.push_back(edge.v);
    }
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
    labels.shrink_to_fit();
    return labels;
}

// The dense index of `label`, which must be one of `labels` (ascending, distinct).
inline std::uint32_t dense_index(std::span<const Vertex> labels, Vertex label) {
    return static_cast<std::uint32_t>(std::lower_bound(labels.begin(), labels.end(), label) - labels.begin());
}

}  // namespace facetry
