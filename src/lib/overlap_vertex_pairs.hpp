// The vertex-pair route of the overlap engine (join_overlapping_sets): levels 1 and up in one pass,
// each pair of sets met under its first two common vertices only.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/dsu.hpp"
#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {

// Joins in levels[1] (over the ids below family.at_least[1]) every two sets sharing two vertices, and
// for q = 2 .. levels.size() - 1 in levels[q] every two sharing at least q + 1. Cost: the (a, b)
// entries, sum of C(|s|, 2) over the sets of >= 2 vertices, sorted within the groups of one first
// vertex a; one union per entry that meets an earlier set; and the pair meetings inside the groups,
// sum over the vertex pairs (a < b) of C(g, 2) for the g sets holding both with b before their last
// vertex (at most the sum of C(|s ∩ t|, 2) over the pairs of sets), each pair met checked by one
// merge of the two sets per first vertex it is met under.
void link_by_vertex_pairs(const SetFamily& family, std::vector<Dsu>& levels, const Interrupt& interrupt);

// The work of link_by_vertex_pairs: its entries, and its pair meetings counted exactly under every
// 16th first vertex and scaled up. The meetings are left at 0 when the entries reach `bound` (the
// cost of the other route): the sample holds about entries / 16 vertex pairs, a square of the set
// sizes, and is not needed then. Cost: O(I), plus sorting the sample when the entries are below
// `bound`.
struct VertexPairWork {
    std::uint64_t entries = 0;
    std::uint64_t meetings = 0;
};
VertexPairWork vertex_pair_work(const SetFamily& family, std::uint64_t bound, const Interrupt& interrupt);

}  // namespace facetry
