#include "graph_q_components/clique_enumeration.hpp"

#include <algorithm>

#include "graph_q_components/degeneracy.hpp"

namespace facetry {

RankedGraph rank_by_degeneracy(const Adjacency& graph, const DegeneracyOrder& order) {
    const std::uint32_t n = graph.vertex_count();
    RankedGraph ranked;
    ranked.dense_of_rank = order.order;
    ranked.offsets.reserve(std::size_t{n} + 1);
    ranked.offsets.push_back(0);
    ranked.later.reserve(graph.neighbours.size() / 2);
    for (std::uint32_t r = 0; r < n; ++r) {
        const auto row_begin = ranked.later.end() - ranked.later.begin();
        for (const std::uint32_t w : graph.neighbours_of(order.order[r])) {
            if (order.rank[w] > r) ranked.later.push_back(order.rank[w]);
        }
        std::sort(ranked.later.begin() + row_begin, ranked.later.end());
        ranked.offsets.push_back(static_cast<std::uint32_t>(ranked.later.size()));
    }
    return ranked;
}

}  // namespace facetry
