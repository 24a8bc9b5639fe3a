#include "graph_q_components/degeneracy.hpp"

#include <algorithm>
#include <utility>

#include "lib/short_sort.hpp"
#include "lib/worker_threads.hpp"

namespace facetry {

DegeneracyOrder degeneracy_order(const Adjacency& graph) {
    const std::uint32_t n = graph.vertex_count();
    DegeneracyOrder result;
    if (n == 0) return result;

    // Batagelj and Zaversnik's core decomposition: `sorted` holds the vertices by current degree,
    // bucket d starting at `bucket_start[d]`. Taking the next vertex v of `sorted` and lowering each
    // later neighbour of larger degree by one (a swap to the front of its bucket) gives a smallest-last
    // order in which v's degree at removal is its core number, an upper bound on its later neighbours.
    // A vertex taken stays where it is with the degree it had, so `sorted`, `position` and `degree`
    // end as the order, the ranks and the core numbers.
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

    result.later_degree.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t v = sorted[i];
        result.degeneracy = std::max(result.degeneracy, degree[v]);
        std::uint32_t later = 0;
        for (const std::uint32_t u : graph.neighbours_of(v)) {
            if (position[u] < i) continue;  // taken before v
            ++later;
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
        result.later_degree[v] = later;
    }
    result.order = std::move(sorted);
    result.rank = std::move(position);
    result.core = std::move(degree);
    return result;
}

namespace {

// Fills the rows of `rows` (its vertices set) with the arcs that for_each_arc(emit) hands over as
// emit(row, entry), in non-decreasing order of entry, so that every row comes out ascending without
// sorting: one pass to count each row's length, one to write. O(n + arcs).
template <class ForEachArc>
void fill_rows(Adjacency& rows, ForEachArc&& for_each_arc) {
    const std::uint32_t n = rows.vertex_count();
    rows.offsets.assign(std::size_t{n} + 1, 0);
    for_each_arc([&](std::uint32_t row, std::uint32_t) { ++rows.offsets[row + 1]; });
    for (std::uint32_t r = 0; r < n; ++r) rows.offsets[r + 1] += rows.offsets[r];
    rows.neighbours.resize(rows.offsets[n]);
    std::vector<std::uint32_t> cursor(rows.offsets.begin(), rows.offsets.end() - 1);
    for_each_arc([&](std::uint32_t row, std::uint32_t entry) { rows.neighbours[cursor[row]++] = entry; });
}

}  // namespace

RankedGraph rank_by_degeneracy(const Adjacency& graph, const DegeneracyOrder& order, const Interrupt& interrupt) {
    const std::uint32_t n = graph.vertex_count();
    RankedGraph ranked{order.order, {}};
    Adjacency& later = ranked.later;
    later.vertices.resize(n);
    later.offsets.resize(std::size_t{n} + 1);
    later.offsets[0] = 0;
    for (std::uint32_t r = 0; r < n; ++r) {
        const std::uint32_t v = order.order[r];
        later.vertices[r] = graph.vertices[v];
        later.offsets[r + 1] = later.offsets[r] + order.later_degree[v];
    }
    // Row r gathers the ranks above r among its vertex's neighbours and sorts them (a row has at most d
    // entries): each row is written by one block alone, so blocks of ranks run on worker threads.
    later.neighbours.resize(later.offsets[n]);
    constexpr std::uint32_t kBlocksPerThread = 16;
    const std::uint32_t threads = threads_for(graph.neighbours.size());
    const std::uint32_t blocks = threads == 1 ? 1 : threads * kBlocksPerThread;
    const std::uint32_t per_block = n / blocks + 1;
    run_blocks(blocks, threads, interrupt, [&](std::size_t b, const Interrupt& block_interrupt) {
        const std::uint32_t first = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{b} * per_block, n));
        const std::uint32_t last = std::min(first + per_block, n);
        for (std::uint32_t r = first; r < last; ++r) {
            std::uint32_t* const row = later.neighbours.data() + later.offsets[r];
            std::uint32_t* out = row;
            for (const std::uint32_t w : graph.neighbours_of(order.order[r])) {
                const std::uint32_t t = order.rank[w];
                if (t > r) *out++ = t;
            }
            sort_ascending({row, out});
            block_interrupt.tick();
        }
    });
    return ranked;
}

Adjacency reverse_orientation(const Adjacency& later) {
    Adjacency earlier;
    earlier.vertices = later.vertices;
    fill_rows(earlier, [&](auto&& emit) {
        for (std::uint32_t r = 0; r < later.vertex_count(); ++r) {
            for (const std::uint32_t w : later.neighbours_of(r)) emit(w, r);
        }
    });
    return earlier;
}

}  // namespace facetry
