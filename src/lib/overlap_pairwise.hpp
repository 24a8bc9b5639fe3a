// The pairwise route of the overlap engine for levels >= 2 (join_overlapping_sets): every pair
// of sets sharing three or more vertices met once.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/dsu.hpp"
#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {

// Joins, for q = 2 .. levels.size() - 1, in levels[q] (over the ids below family.at_least[q]) every
// two sets sharing at least q + 1 vertices. Cost: the pairs met, at most pairs_met_by_prefixes(family)
// (the sets inside a larger set do not take part); before that, the search for those containers:
// the larger holders of each set's rarest vertex, one includes_sorted each, after a counting sort of
// the incidences.
void link_shared_faces(const SetFamily& sets, std::vector<Dsu>& levels, const Interrupt& interrupt);

// The number of (pair, shared prefix vertex) steps link_shared_faces walks, in O(I).
std::uint64_t pairs_met_by_prefixes(const SetFamily& family, const Interrupt& interrupt);

}  // namespace facetry
