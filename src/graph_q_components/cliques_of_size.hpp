// Every clique of exactly k vertices inside a candidate set, each once: grown in ascending order, a
// vertex w extending S only by the later candidates adjacent to w, so {x1 < ... < xk} comes only from
// the prefix {x1, ..., x(k-1)}. Cost: one sorted intersection per clique of fewer than k vertices found
// on the way, O(d) each for candidates of degree at most d.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph_q_components/sorted_intersection.hpp"
#include "lib/interrupt.hpp"

namespace facetry {

// Buffers of one listing, kept between listings: one candidate set per depth and the clique grown.
struct CliqueListingScratch {
    std::vector<std::vector<std::uint32_t>> candidates;
    std::vector<std::uint32_t> clique;
};

namespace detail {

template <class NeighboursOf, class Visit>
void grow_cliques_of_size(std::size_t depth, std::size_t k, NeighboursOf& neighbours_of, Visit& visit,
                          CliqueListingScratch& scratch, const Interrupt& interrupt) {
    interrupt.tick();
    if (scratch.clique.size() == k) {
        visit(std::span<const std::uint32_t>(scratch.clique));
        return;
    }
    if (scratch.candidates.size() <= depth + 1) scratch.candidates.resize(depth + 2);
    const std::size_t missing = k - scratch.clique.size();
    for (std::size_t i = 0; i + missing <= scratch.candidates[depth].size(); ++i) {
        const std::uint32_t w = scratch.candidates[depth][i];
        const std::span<const std::uint32_t> later(scratch.candidates[depth].data() + i + 1,
                                                   scratch.candidates[depth].size() - i - 1);
        intersect_sorted(later, neighbours_of(w), scratch.candidates[depth + 1]);
        scratch.clique.push_back(w);
        grow_cliques_of_size(depth + 1, k, neighbours_of, visit, scratch, interrupt);
        scratch.clique.pop_back();
    }
}

}  // namespace detail

// Calls visit(std::span<const std::uint32_t> clique) (ascending, k vertices) for every k-clique of the
// graph within `candidates` (ascending). neighbours_of(v) returns v's neighbours as an ascending span
// without v itself. k = 0 visits the empty clique once.
template <class NeighboursOf, class Visit>
void for_each_clique_of_size(std::span<const std::uint32_t> candidates, std::size_t k, NeighboursOf&& neighbours_of,
                             Visit&& visit, CliqueListingScratch& scratch, const Interrupt& interrupt = {}) {
    if (scratch.candidates.empty()) scratch.candidates.resize(1);
    scratch.candidates[0].assign(candidates.begin(), candidates.end());
    scratch.clique.clear();
    detail::grow_cliques_of_size(0, k, neighbours_of, visit, scratch, interrupt);
}

}  // namespace facetry
