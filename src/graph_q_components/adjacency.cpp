#include "graph_q_components/adjacency.hpp"

#include <utility>

#include "lib/relabelling.hpp"

namespace facetry {

Adjacency make_adjacency(std::span<const Edge> edges) {
    Adjacency graph;
    // Every edge contributes at most two entries, and the offsets are 32-bit (dense_endpoints checks).
    DenseEndpoints relabelled = dense_endpoints(edges);
    graph.vertices = std::move(relabelled.labels);
    const std::uint32_t n = graph.vertex_count();

    // The rows are sorted by counting, twice: each arc x -> y is first put in the bucket of y, then the
    // buckets are read in ascending y into the rows of their x, so every row comes out ascending, the
    // entries of a repeated edge next to each other. The graph is symmetric, so the buckets have the
    // rows' lengths and offsets.
    std::vector<std::uint32_t> start(std::size_t{n} + 1, 0);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const std::uint32_t a = relabelled.ends[2 * i];
        const std::uint32_t b = relabelled.ends[2 * i + 1];
        if (a == b) continue;  // a self-loop only makes its vertex present
        ++start[a + 1];
        ++start[b + 1];
    }
    for (std::uint32_t x = 0; x < n; ++x) start[x + 1] += start[x];

    std::vector<std::uint32_t> buckets(start[n]);
    {
        std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const std::uint32_t a = relabelled.ends[2 * i];
            const std::uint32_t b = relabelled.ends[2 * i + 1];
            if (a == b) continue;
            buckets[cursor[b]++] = a;
            buckets[cursor[a]++] = b;
        }
        relabelled.ends = {};
    }

    // Row x's next free entry and the entry it took last, side by side as both are read per arc.
    struct RowEnd {
        std::uint32_t next;
        std::uint32_t last;
    };
    std::vector<RowEnd> row_ends(n);
    for (std::uint32_t x = 0; x < n; ++x) row_ends[x] = {start[x], x};  // no row holds its own vertex
    std::vector<std::uint32_t> neighbours(start[n]);
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t at = start[y]; at < start[y + 1]; ++at) {
            RowEnd& row = row_ends[buckets[at]];
            if (row.last == y) continue;  // a repeat of the edge just taken
            row.last = y;
            neighbours[row.next++] = y;
        }
    }
    buckets = {};

    // Repeats left gaps at the rows' ends: close them.
    graph.offsets = std::move(start);
    std::uint32_t out = 0;
    for (std::uint32_t x = 0; x < n; ++x) {
        const std::uint32_t from = graph.offsets[x];
        graph.offsets[x] = out;
        if (from == out) {
            out = row_ends[x].next;
        } else {
            for (std::uint32_t at = from; at < row_ends[x].next; ++at) neighbours[out++] = neighbours[at];
        }
    }
    graph.offsets[n] = out;
    neighbours.resize(out);
    neighbours.shrink_to_fit();
    graph.neighbours = std::move(neighbours);
    return graph;
}

}  // namespace facetry
