#include "lib/edge_filtration.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>

namespace facetry {

namespace {

// Exponent bits not all ones: the magnitude is at most that of the largest finite double.
bool is_finite(double weight) {
    constexpr std::uint64_t kMagnitude = ~(std::uint64_t{1} << 63);
    return (std::bit_cast<std::uint64_t>(weight) & kMagnitude) <=
           std::bit_cast<std::uint64_t>(std::numeric_limits<double>::max());
}

}  // namespace

EdgeFiltration edge_filtration(std::vector<WeightedEdge> edges) {
    std::erase_if(edges, [](const WeightedEdge& e) { return !is_finite(e.weight); });
    std::stable_sort(edges.begin(), edges.end(),
                     [](const WeightedEdge& a, const WeightedEdge& b) { return a.weight < b.weight; });
    EdgeFiltration filtration;
    filtration.endpoints = dense_endpoints(std::span<const WeightedEdge>(edges));
    filtration.weights.reserve(edges.size());
    for (const WeightedEdge& edge : edges) filtration.weights.push_back(edge.weight);
    return filtration;
}

}  // namespace facetry
