#include "graph_q_components/degeneracy.hpp"

#include <algorithm>
#include <utility>

namespace facetry {

DegeneracyOrder degeneracy_order(const Adjacency& graph) {
    const std::uint32_t n = graph.vertex_count();
    DegeneracyOrder result;
    result.order.reserve(n);
    result.rank.assign(n, 0);
    result.core.assign(n, 0);
    if (n == 0) return result;

    // Batagelj and Zaversnik's core decomposition: `sorted` holds the vertices by current degree,
    // bucket d starting at `bucket_start[d]`. Taking the next vertex v of `sorted` and lowering each
    // later neighbour of larger degree by one (a swap to the front of its bucket) gives a smallest-last
    // order in which v's degree at removal is its core number, an upper bound on its later neighbours.
    std::vector<std::uint32_t> degree(n);
    std::uint32_t max_degree = 0;
    for (std::uint32_t v = 0; v < n; ++v) {
        degree[v] = static_cast<std::uint32_t>(graph.neighbours_of(v).size());
        max_degree = std::max(max_degree, degree[v]);
    }
    std::vector<std::uint32_t> bucket_start(std::size_t{max_degree} + 1, 0);
    for (std::uint32_t v = 0; v < n; ++v) ++bucket_start[degree[v]];
    std::uint32_t start = 0;
    for (std::uint32_t& entry : bucket_start) start += std::exchange(entry, start);
    std::vector<std::uint32_t> sorted(n), position(n);
    for (std::uint32_t v = 0; v < n; ++v) {
        position[v] = bucket_start[degree[v]]++;
        sorted[position[v]] = v;
    }
    for (std::size_t d = bucket_start.size(); d-- > 1;) bucket_start[d] = bucket_start[d - 1];
    bucket_start[0] = 0;

    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = sorted[i];
        result.rank[v] = i;
        result.order.push_back(v);
        result.degeneracy = std::max(result.degeneracy, degree[v]);
        result.core[v] = degree[v];
        for (const std::uint32_t u : graph.neighbours_of(v)) {
            if (degree[u] <= degree[v]) continue;
            const std::uint32_t front = bucket_start[degree[u]];
            const std::uint32_t w = sorted[front];
            if (u != w) {
                std::swap(sorted[front], sorted[position[u]]);
                position[w] = position[u];
                position[u] = front;
            }
            ++bucket_start[degree[u]];
            --degree[u];
        }
    }
    return result;
}

Adjacency orient_by_rank(const Adjacency& graph, std::span<const std::uint32_t> rank, Toward toward) {
    Adjacency oriented;
    oriented.vertices = graph.vertices;
    const std::uint32_t n = graph.vertex_count();
    oriented.offsets.assign(std::size_t{n} + 1, 0);
    oriented.neighbours.reserve(graph.neighbours.size() / 2);
    const bool later = toward == Toward::later;
    for (std::uint32_t v = 0; v < n; ++v) {
        for (const std::uint32_t w : graph.neighbours_of(v)) {
            if ((rank[w] > rank[v]) == later) oriented.neighbours.push_back(w);
        }
        oriented.offsets[v + 1] = static_cast<std::uint32_t>(oriented.neighbours.size());
    }
    return oriented;
}

}  // namespace facetry
