#include "graph_q_components/adjacency.hpp"

#include <algorithm>
#include <utility>

#include "lib/relabelling.hpp"

namespace facetry {

Adjacency make_adjacency(std::span<const Edge> edges) {
    Adjacency graph;
    // Every edge contributes at most two entries, and the offsets are 32-bit (dense_endpoints checks).
    DenseEndpoints relabelled = dense_endpoints(edges);
    graph.vertices = std::move(relabelled.labels);
    const std::vector<std::uint32_t>& ends = relabelled.ends;

    // Counting pass, then a fill pass; each row is then sorted and stripped of repeats in place.
    const std::uint32_t n = graph.vertex_count();
    std::vector<std::uint32_t> fill(std::size_t{n} + 1, 0);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const std::uint32_t a = ends[2 * i];
        const std::uint32_t b = ends[2 * i + 1];
        if (a == b) continue;  // a self-loop only makes its vertex present
        ++fill[a + 1];
        ++fill[b + 1];
    }
    for (std::uint32_t x = 0; x < n; ++x) fill[x + 1] += fill[x];

    std::vector<std::uint32_t> neighbours(fill[n]);
    std::vector<std::uint32_t> cursor(fill.begin(), fill.end() - 1);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const std::uint32_t a = ends[2 * i];
        const std::uint32_t b = ends[2 * i + 1];
        if (a == b) continue;
        neighbours[cursor[a]++] = b;
        neighbours[cursor[b]++] = a;
    }
    relabelled.ends = {};
    cursor = {};

    graph.offsets.assign(std::size_t{n} + 1, 0);
    std::uint32_t out = 0;
    for (std::uint32_t x = 0; x < n; ++x) {
        const auto row_begin = neighbours.begin() + fill[x];
        const auto row_end = neighbours.begin() + fill[x + 1];
        std::sort(row_begin, row_end);
        const auto unique_end = std::unique(row_begin, row_end);
        const auto kept = std::move(row_begin, unique_end, neighbours.begin() + out);
        out = static_cast<std::uint32_t>(kept - neighbours.begin());
        graph.offsets[x + 1] = out;
    }
    neighbours.resize(out);
    neighbours.shrink_to_fit();
    graph.neighbours = std::move(neighbours);
    return graph;
}

}  // namespace facetry
