// The k-cliques of a graph, each once, by listing over an acyclic orientation (Danisch, Balalau and
// Sozio's kClist): a k-clique is grown from its earliest vertex through the later neighbours common to
// all vertices taken so far. Over the degeneracy orientation every candidate set has at most d
// vertices, so listing costs O(k m (d / 2)^(k - 2)) for degeneracy d.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "lib/sorted_intersection.hpp"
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

namespace detail {

// The cliques whose earliest vertex is v, counted over bit sets of v's at most d later neighbours: a
// clique is v and a chain through them along the orientation, so extending one by u keeps the
// candidates that u sees later, one word AND per 64 of them, and a count at the last size is a popcount.
class LocalCliqueCount {
public:
    // Loads the search from v: O(Σ later-degree) over v's later neighbours, `slot` all zero (restored).
    void load(const Adjacency& oriented, std::uint32_t v, std::vector<std::uint32_t>& slot) {
        const std::span<const std::uint32_t> candidates = oriented.neighbours_of(v);
        const std::size_t k = candidates.size();
        words_ = (k + 63) / 64;
        for (std::size_t i = 0; i < k; ++i) slot[candidates[i]] = static_cast<std::uint32_t>(i + 1);
        rows_.assign(k * words_, 0);
        for (std::size_t i = 0; i < k; ++i) {
            for (const std::uint32_t w : oriented.neighbours_of(candidates[i])) {
                if (const std::uint32_t j = slot[w]) {
                    rows_[i * words_ + (j - 1) / 64] |= std::uint64_t{1} << ((j - 1) % 64);
                }
            }
        }
        for (const std::uint32_t c : candidates) slot[c] = 0;
        sets_.assign((k + 2) * words_, 0);
        for (std::size_t i = 0; i < k; ++i) sets_[i / 64] |= std::uint64_t{1} << (i % 64);
    }

    // Adds the cliques of 2 to k vertices through v to `count`, stopping once it exceeds `cap`.
    void run(std::uint32_t k, std::uint64_t& count, std::uint64_t cap, const Interrupt& interrupt) {
        grow(0, 1, k, count, cap, interrupt);
    }

private:
    // The candidates at `depth` extend a clique of `size` vertices.
    void grow(std::size_t depth, std::uint32_t size, std::uint32_t k, std::uint64_t& count, std::uint64_t cap,
              const Interrupt& interrupt) {
        interrupt.tick();
        const std::uint64_t* here = &sets_[depth * words_];
        std::uint64_t* next = &sets_[(depth + 1) * words_];
        for (std::size_t w = 0; w < words_; ++w) count += static_cast<std::uint64_t>(std::popcount(here[w]));
        if (size + 1 >= k) return;
        for (std::size_t w = 0; w < words_; ++w) {
            for (std::uint64_t bits = here[w]; bits != 0; bits &= bits - 1) {
                if (count > cap) return;
                const std::uint64_t* row = &rows_[(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))) * words_];
                std::uint64_t any = 0;
                for (std::size_t x = 0; x < words_; ++x) any |= next[x] = here[x] & row[x];
                if (any != 0) grow(depth + 1, size + 1, k, count, cap, interrupt);
            }
        }
    }

    std::size_t words_ = 1;
    std::vector<std::uint64_t> rows_;  // per candidate: the candidates it sees later
    std::vector<std::uint64_t> sets_;  // per depth: the candidates extending the clique at hand
};

}  // namespace detail

// The number of cliques with 1 to k vertices, or cap + 1 once it exceeds cap. The cliques one vertex
// short of k are not extended but counted with their candidates, so counting costs the listing of the
// (k - 1)-cliques, one word operation per 64 candidates (at most d of them) per clique, after loading
// each vertex's search in O(m d) in all.
inline std::uint64_t count_cliques_up_to(const Adjacency& oriented, std::uint32_t k, std::uint64_t cap,
                                         const Interrupt& interrupt = {}) {
    std::uint64_t count = 0;
    k = std::min(k, oriented.vertex_count());  // no clique is larger
    if (k == 0) return count;
    detail::LocalCliqueCount search;
    std::vector<std::uint32_t> slot(k <= 2 ? 0 : oriented.vertex_count(), 0);
    for (std::uint32_t v = 0; v < oriented.vertex_count() && count <= cap; ++v) {
        ++count;
        if (k == 1) continue;
        if (k == 2) {  // the edges from v: no search to load
            count += oriented.neighbours_of(v).size();
            continue;
        }
        if (oriented.neighbours_of(v).empty()) continue;
        interrupt.tick();
        search.load(oriented, v, slot);
        search.run(k, count, cap, interrupt);
    }
    return std::min(count, cap + 1);
}

}  // namespace facetry
