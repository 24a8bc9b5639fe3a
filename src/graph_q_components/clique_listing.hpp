// The k-cliques of a graph, each once, by listing over an acyclic orientation (Danisch, Balalau and
// Sozio's kClist): a k-clique is grown from its earliest vertex through the later neighbours common to
// all vertices taken so far. Over the degeneracy orientation every candidate set has at most d
// vertices, so listing costs O(k m (d / 2)^(k - 2)) for degeneracy d.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/sorted_intersection.hpp"
#include "lib/interrupt.hpp"

namespace facetry {

// Calls visit(std::span<const std::uint32_t>) with every k-clique (k >= 1) of the graph whose oriented
// rows are `oriented` (orient_by_rank), its vertices in the order they were taken (earliest first).
template <class Visit>
void for_each_clique_of_size(const Adjacency& oriented, std::uint32_t k, Visit&& visit,
                             const Interrupt& interrupt = {}) {
    if (k == 0 || k > oriented.vertex_count()) return;
    std::vector<std::vector<std::uint32_t>> candidates(k);
    std::vector<std::uint32_t> clique;
    clique.reserve(k);
    const auto grow = [&](auto&& self, std::size_t depth) -> void {
        interrupt.tick();
        if (clique.size() == k) {
            visit(std::span<const std::uint32_t>(clique));
            return;
        }
        const std::vector<std::uint32_t>& here = candidates[depth];
        for (const std::uint32_t u : here) {
            // Enough candidates must remain for the vertices still missing after u.
            clique.push_back(u);
            if (clique.size() < k) {
                intersect_sorted(here, oriented.neighbours_of(u), candidates[depth + 1]);
                if (candidates[depth + 1].size() + clique.size() >= k) self(self, depth + 1);
            } else {
                self(self, depth + 1);
            }
            clique.pop_back();
        }
    };
    for (std::uint32_t v = 0; v < oriented.vertex_count(); ++v) {
        clique.assign(1, v);
        if (k == 1) {
            visit(std::span<const std::uint32_t>(clique));
            continue;
        }
        const auto row = oriented.neighbours_of(v);
        if (row.size() + 1 < k) continue;
        candidates[1].assign(row.begin(), row.end());
        grow(grow, 1);
    }
}

// The number of cliques with 1 to k vertices, or cap + 1 once it exceeds cap. The cliques one vertex
// short of k are not extended but counted with their candidates, so counting costs the listing of the
// (k - 1)-cliques.
inline std::uint64_t count_cliques_up_to(const Adjacency& oriented, std::uint32_t k, std::uint64_t cap,
                                         const Interrupt& interrupt = {}) {
    std::uint64_t count = 0;
    k = std::min(k, oriented.vertex_count());  // no clique is larger
    if (k == 0) return count;
    std::vector<std::vector<std::uint32_t>> candidates(k);
    const auto grow = [&](auto&& self, std::uint32_t size, std::size_t depth) -> void {
        interrupt.tick();
        count += candidates[depth].size();  // the cliques of size + 1 vertices extending this one
        if (size + 1 >= k || count > cap) return;
        for (const std::uint32_t u : candidates[depth]) {
            intersect_sorted(candidates[depth], oriented.neighbours_of(u), candidates[depth + 1]);
            if (!candidates[depth + 1].empty()) self(self, size + 1, depth + 1);
            if (count > cap) return;
        }
    };
    for (std::uint32_t v = 0; v < oriented.vertex_count() && count <= cap; ++v) {
        ++count;
        const auto row = oriented.neighbours_of(v);
        if (k == 1 || row.empty()) continue;
        candidates[0].assign(row.begin(), row.end());
        grow(grow, 1, 0);
    }
    return std::min(count, cap + 1);
}

}  // namespace facetry
