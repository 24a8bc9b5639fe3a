// The bit-parallel route of the overlap engine for levels >= 2 (join_overlapping_sets): for families
// of few sets whose vertices are popular, every pair sharing three or more vertices found by counting
// the shared vertices of one set with all later sets at once, 64 sets to a machine word.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/dsu.hpp"
#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {

// Joins, for q = 2 .. levels.size() - 1, in levels[q] (over the ids below family.at_least[q]) every
// two sets sharing at least q + 1 vertices, as link_pairs_by_shared_count does. Cost: for each set
// s of >= 3 vertices not inside a larger one and each block of 1024 sets reaching past s, |s| row
// lookups and the additions of the rows that are not zero in the block into saturating bit-sliced
// counters (bit_count_words(family) words in all when no row is zero, the same work however popular
// the vertices are); then, for each pair (s, t) sharing three vertices or more that is not shown
// joined already by one tracked class per level (levels 2 .. 6), its joins, and |s| + |t| bit
// operations when it shares more than seven; keeping the tracked classes costs O(n log n / 64 + n)
// per level. Memory: bit_count_memory_words(family) words for the rows of 16 words that are not zero,
// and n / 64 words per tracked class. `container` is containers_of(family), as for
// link_pairs_by_shared_count.
void link_by_bit_counts(const SetFamily& family, std::vector<Dsu>& levels, const Interrupt& interrupt,
                        const std::vector<std::uint32_t>& container);

// The word additions link_by_bit_counts makes at most (no row zero) when no set lies inside another,
// in O(sets).
std::uint64_t bit_count_words(const SetFamily& family);

// The words its rows take at most: one row per (block, vertex) holding a set, so at most one per
// incidence, and the row index of every (block, vertex).
std::uint64_t bit_count_memory_words(const SetFamily& family);

}  // namespace facetry
