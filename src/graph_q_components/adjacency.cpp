#include "graph_q_components/adjacency.hpp"

#include <algorithm>
#include <utility>

#include "lib/ids.hpp"
#include "lib/relabelling.hpp"
#include "lib/short_sort.hpp"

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
        std::uint32_t* const row_begin = neighbours.data() + fill[x];
        std::uint32_t* const row_end = neighbours.data() + fill[x + 1];
        sort_ascending({row_begin, row_end});
        // Repeats are next to each other now: keep the first of each run, moving the row down over
        // the gaps that earlier rows' repeats left. No dense index is ~0 (there are fewer than 2^32).
        std::uint32_t previous = kNoId;
        for (const std::uint32_t* at = row_begin; at < row_end; ++at) {
            const std::uint32_t y = *at;
            neighbours[out] = y;
            out += y != previous;
            previous = y;
        }
        graph.offsets[x + 1] = out;
    }
    neighbours.resize(out);
    neighbours.shrink_to_fit();
    graph.neighbours = std::move(neighbours);
    return graph;
}

}  // namespace facetry
