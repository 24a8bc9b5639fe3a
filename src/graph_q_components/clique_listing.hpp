// The k-cliques of a graph, each once, by listing over an acyclic orientation (Danisch, Balalau and
// Sozio's kClist): a k-clique is grown from its earliest vertex through the later neighbours common to
// all vertices taken so far. Over the degeneracy orientation every candidate set has at most d
// vertices, so listing costs O(k m (d / 2)^(k - 2)) for degeneracy d. The reference walker of the
// cliques: the walk with facets (clique_enumeration.hpp) is tested against it.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/later_neighbourhood.hpp"
#include "graph_q_components/root_blocks.hpp"
#include "lib/bit_rows.hpp"
#include "lib/block_states.hpp"
#include "lib/sorted_intersection.hpp"
#include "lib/interrupt.hpp"
#include "lib/worker_threads.hpp"

namespace facetry {

// Calls visit(std::span<const std::uint32_t>) with every k-clique (k >= 1) of the graph whose oriented
// rows are `oriented` (RankedGraph::later) and whose earliest vertex lies in first..last-1, by earliest
// vertex, its vertices in the order they were taken (earliest first). Disjoint ranges of roots may run
// on different threads.
template <class Visit>
void for_each_clique_of_size_from(const Adjacency& oriented, std::uint32_t k, std::uint32_t first, std::uint32_t last,
                                  Visit&& visit, const Interrupt& interrupt = {}) {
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
    for (std::uint32_t v = first; v < last; ++v) {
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

// Every k-clique of the graph, by earliest vertex.
template <class Visit>
void for_each_clique_of_size(const Adjacency& oriented, std::uint32_t k, Visit&& visit,
                             const Interrupt& interrupt = {}) {
    for_each_clique_of_size_from(oriented, k, 0, oriented.vertex_count(), visit, interrupt);
}

namespace detail {

// The cliques whose earliest vertex is v, counted over the oriented bit rows of v's at most d later
// neighbours: a clique is v and a chain through them along the orientation, so extending one by u
// keeps the candidates that u sees later, one word AND per 64 of them, and the cliques one vertex
// larger are a popcount. by_size[s - 1] gains the cliques of s vertices.
class LocalCliqueCount {
public:
    void load(const Adjacency& oriented, std::uint32_t v, const Interrupt& interrupt) {
        neighbourhood_.load(oriented, v, LaterNeighbourhood::Rows::oriented, interrupt);
        const std::size_t k = neighbourhood_.size();
        words_ = neighbourhood_.words();
        sets_.assign((k + 2) * words_, 0);
        for (std::size_t i = 0; i < k; ++i) set_bit(sets_.data(), i);
    }

    // Adds the cliques of 2 to k vertices through v, stopping once `total` exceeds `cap`.
    void run(std::uint32_t k, std::uint64_t& total, std::uint64_t cap, std::vector<std::uint64_t>& by_size,
             const Interrupt& interrupt) {
        grow(0, 1, k, total, cap, by_size, interrupt);
    }

private:
    // The candidates at `depth` extend a clique of `size` vertices.
    void grow(std::size_t depth, std::uint32_t size, std::uint32_t k, std::uint64_t& total, std::uint64_t cap,
              std::vector<std::uint64_t>& by_size, const Interrupt& interrupt) {
        interrupt.tick();
        const std::uint64_t* here = &sets_[depth * words_];
        std::uint64_t* next = &sets_[(depth + 1) * words_];
        std::uint64_t larger = 0;
        for (std::size_t w = 0; w < words_; ++w) larger += static_cast<std::uint64_t>(std::popcount(here[w]));
        by_size[size] += larger;
        total += larger;
        if (size + 1 >= k) return;
        for (std::size_t w = 0; w < words_; ++w) {
            for (std::uint64_t bits = here[w]; bits != 0; bits &= bits - 1) {
                if (total > cap) return;
                const std::uint64_t* row = neighbourhood_.row(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
                std::uint64_t any = 0;
                for (std::size_t x = 0; x < words_; ++x) any |= next[x] = here[x] & row[x];
                if (any != 0) grow(depth + 1, size + 1, k, total, cap, by_size, interrupt);
            }
        }
    }

    LaterNeighbourhood neighbourhood_;
    std::size_t words_ = 1;
    std::vector<std::uint64_t> sets_;  // per depth: the candidates extending the clique at hand
};

// The same count from a vertex with at most 64 later neighbours, whose bit rows are one word each:
// they are read straight from the rows of the graph through a table of each vertex's last root and
// bit, which no root clears for the next. The cliques are taken in the same order as over the rows of
// several words, so the count stops at the same clique.
class OneWordCliqueCount {
public:
    static constexpr std::size_t kLargestRoot = 64;

    explicit OneWordCliqueCount(std::uint32_t vertex_count) : bit_of_(vertex_count) {}

    // Adds the cliques of 2 to k vertices through v, stopping once `total` exceeds `cap`.
    void run(const Adjacency& oriented, std::uint32_t v, std::uint32_t k, std::uint64_t& total, std::uint64_t cap,
             std::vector<std::uint64_t>& by_size, const Interrupt& interrupt) {
        const std::span<const std::uint32_t> candidates = oriented.neighbours_of(v);
        const std::uint32_t root = v + 1;  // 0 is no root
        for (std::uint32_t i = 0; i < candidates.size(); ++i) bit_of_[candidates[i]] = {root, i};
        if (k == 3) {
            count_triangles(oriented, candidates, root, total, cap, by_size, interrupt);
            return;
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            interrupt.tick();
            std::uint64_t row = 0;
            for (const std::uint32_t w : oriented.neighbours_of(candidates[i])) {
                const Bit b = bit_of_[w];
                if (b.root == root) row |= std::uint64_t{1} << b.bit;
            }
            rows_[i] = row;
        }
        const std::uint64_t all = candidates.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << candidates.size()) - 1;
        grow(all, 1, k, total, cap, by_size, interrupt);
    }

private:
    struct Bit {
        std::uint32_t root = 0;  // 1 + the vertex whose candidate this vertex was last
        std::uint32_t bit = 0;   // its bit among them
    };

    // The same as grow from the root for k = 3, without keeping the rows: the triangles through the
    // root and a candidate are the candidates in the latter's row.
    void count_triangles(const Adjacency& oriented, std::span<const std::uint32_t> candidates, std::uint32_t root,
                         std::uint64_t& total, std::uint64_t cap, std::vector<std::uint64_t>& by_size,
                         const Interrupt& interrupt) const {
        by_size[1] += candidates.size();
        // Counted locally: the compiler cannot tell that `total` is no entry of by_size.
        std::uint64_t counted = total + candidates.size();
        std::uint64_t triangles = 0;
        const Bit* const bit_of = bit_of_.data();
        for (const std::uint32_t c : candidates) {
            if (counted > cap) break;
            interrupt.tick();
            std::uint64_t through_c = 0;
            for (const std::uint32_t w : oriented.neighbours_of(c)) {
                if (bit_of[w].root == root) ++through_c;
            }
            triangles += through_c;
            counted += through_c;
        }
        by_size[2] += triangles;
        total = counted;
    }

    // `here` extends a clique of `size` vertices.
    void grow(std::uint64_t here, std::uint32_t size, std::uint32_t k, std::uint64_t& total, std::uint64_t cap,
              std::vector<std::uint64_t>& by_size, const Interrupt& interrupt) {
        interrupt.tick();
        const auto larger = static_cast<std::uint64_t>(std::popcount(here));
        by_size[size] += larger;
        total += larger;
        if (size + 1 >= k) return;
        for (std::uint64_t bits = here; bits != 0; bits &= bits - 1) {
            if (total > cap) return;
            const std::uint64_t next = here & rows_[static_cast<std::size_t>(std::countr_zero(bits))];
            if (next != 0) grow(next, size + 1, k, total, cap, by_size, interrupt);
        }
    }

    std::vector<Bit> bit_of_;                         // by vertex
    std::array<std::uint64_t, kLargestRoot> rows_{};  // per candidate of the root: the candidates it sees later
};

}  // namespace detail

// The cliques with 1 to k vertices of the graph whose oriented rows are `oriented`: their number, by
// vertex count (by_size[s - 1] for s vertices, s up to k or one more than the longest row, as no
// clique is larger), until the total exceeds cap, where counting stops with the total cap + 1 and the
// sizes as far as they got. The cliques one vertex short of k are not extended but counted with their
// candidates, so counting costs the listing of the (k - 1)-cliques, one word operation per 64
// candidates (at most d of them) per clique, after loading each vertex's bit rows in O(m d) in all
// (one word per row, without a clearing pass, from a vertex with at most 64 later neighbours: most of
// them on a sparse graph). The roots are counted per block on worker threads (root_blocks) with O(n)
// state per thread (BlockStates); the counts are sums, so they are the same at any thread count, and
// so is a total past the cap.
struct CliqueCount {
    std::uint64_t total = 0;
    std::vector<std::uint64_t> by_size;
};

namespace detail {

struct CliqueCountSearches {
    explicit CliqueCountSearches(std::uint32_t vertex_count) : one_word(vertex_count) {}
    LocalCliqueCount search;
    OneWordCliqueCount one_word;
};

// The cliques through the roots first..last-1 into `by_size`. The blocks publish their counts in
// `counted` every few thousand cliques; a block stops once its own count and those published exceed
// cap, which proves the whole count past it.

inline void count_cliques_from(const Adjacency& oriented, std::uint32_t k, std::uint32_t first, std::uint32_t last,
                               std::uint64_t cap, std::atomic<std::uint64_t>& counted, CliqueCountSearches& searches,
                               std::vector<std::uint64_t>& by_size, const Interrupt& interrupt) {
    constexpr std::uint64_t kPublishedEvery = 1u << 12;  // cliques: the atomic is shared by every thread
    LocalCliqueCount& search = searches.search;
    OneWordCliqueCount& one_word = searches.one_word;
    std::uint64_t published = counted.load(std::memory_order_relaxed), mine = 0;  // not yet published
    const auto publish = [&] {
        published = counted.fetch_add(mine, std::memory_order_relaxed) + mine;
        mine = 0;
    };
    for (std::uint32_t v = first; v < last && published + mine <= cap; ++v) {
        std::uint64_t total = published + mine + 1;
        ++by_size[0];
        const std::uint64_t edges = oriented.neighbours_of(v).size();
        if (k == 2 || (k > 2 && edges == 0)) {  // the edges from v, and no larger clique: no search to load
            total += edges;
            by_size[1] += edges;
        } else if (k > 2) {
            interrupt.tick();
            if (edges <= OneWordCliqueCount::kLargestRoot) {
                one_word.run(oriented, v, k, total, cap, by_size, interrupt);
            } else {
                search.load(oriented, v, interrupt);
                search.run(k, total, cap, by_size, interrupt);
            }
        }
        mine = total - published;
        if (mine >= kPublishedEvery) publish();
    }
    publish();
}

}  // namespace detail

inline CliqueCount count_cliques_up_to(const Adjacency& oriented, std::uint32_t k, std::uint64_t cap,
                                       const Interrupt& interrupt = {}) {
    CliqueCount count;
    std::size_t longest_row = 0;
    for (std::uint32_t v = 0; v < oriented.vertex_count(); ++v) {
        longest_row = std::max(longest_row, oriented.neighbours_of(v).size());
    }
    // No clique is larger: its earliest vertex has all the others in its row.
    k = static_cast<std::uint32_t>(std::min<std::size_t>(k, longest_row + 1));
    if (oriented.vertex_count() == 0) k = 0;
    count.by_size.assign(k, 0);
    if (k == 0) return count;
    const RootBlocks blocks = root_blocks(oriented);
    std::vector<std::vector<std::uint64_t>> by_block(blocks.count(), std::vector<std::uint64_t>(k, 0));
    std::atomic<std::uint64_t> counted{0};
    BlockStates<detail::CliqueCountSearches> searches(
        [&] { return std::make_unique<detail::CliqueCountSearches>(oriented.vertex_count()); });
    run_blocks(blocks.count(), blocks.threads, interrupt, [&](std::size_t b, const Interrupt& block_interrupt) {
        const auto lease = searches.borrow();
        detail::count_cliques_from(oriented, k, blocks.starts[b], blocks.starts[b + 1], cap, counted, *lease,
                                   by_block[b], block_interrupt);
    });
    for (const std::vector<std::uint64_t>& block : by_block) {
        for (std::uint32_t s = 0; s < k; ++s) count.by_size[s] += block[s];
    }
    count.total = std::min(counted.load(std::memory_order_relaxed), cap + 1);
    return count;
}

}  // namespace facetry
