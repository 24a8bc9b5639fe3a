#include "graph_q_components/clique_enumeration.hpp"

#include <algorithm>
#include <vector>

#include "graph_q_components/sorted_intersection.hpp"

namespace facetry {

std::uint32_t enumerate_cliques(const Adjacency& graph, std::uint32_t max_clique_size,
                                CliqueManager& registry, const Interrupt& interrupt) {
    const std::uint32_t n = graph.vertex_count();
    if (n == 0 || max_clique_size == 0) return 0;

    for (Vertex v = 0; v < n; ++v) registry.add_clique(std::span<const Vertex>(&v, 1));
    std::uint32_t top = 1;

    std::vector<Vertex> base;
    std::vector<std::uint32_t> candidates;
    std::vector<std::uint32_t> kept;
    // 64-bit so that a bound of 2^32 - 1 cannot wrap; the loop ends at the first empty size anyway.
    for (std::uint64_t size = 2; size <= max_clique_size; ++size) {
        // At most one more than the largest clique, so it fits a size_t even on 32-bit targets.
        const auto s = static_cast<std::size_t>(size);
        const std::size_t base_count = registry.ids_of_size(s - 1).size();
        if (base_count == 0) break;
        for (std::size_t i = 0; i < base_count; ++i) {
            interrupt.tick();
            // Copied out: registering extensions grows the pool and moves what a span would see.
            const std::span<const Vertex> stored = registry.clique(registry.ids_by_size[s - 1][i]);
            base.assign(stored.begin(), stored.end());

            // Extensions only by vertices above the largest one, so each clique is grown from its
            // own prefix and from nothing else.
            const std::span<const std::uint32_t> first_row = graph.neighbours_of(base.front());
            candidates.assign(std::upper_bound(first_row.begin(), first_row.end(), base.back()), first_row.end());
            for (std::size_t j = 1; j < base.size() && !candidates.empty(); ++j) {
                intersect_sorted(candidates, graph.neighbours_of(base[j]), kept);
                candidates.swap(kept);
            }
            for (const std::uint32_t u : candidates) {
                base.push_back(u);
                registry.add_clique(base);
                base.pop_back();
            }
        }
        if (registry.ids_of_size(s).empty()) break;
        top = static_cast<std::uint32_t>(s);
    }
    return top;
}

}  // namespace facetry
