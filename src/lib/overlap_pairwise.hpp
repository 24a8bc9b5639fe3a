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
// two sets sharing at least q + 1 vertices. Cost: the (pair, shared vertex) steps of the walk over
// the sets' prefixes (all but the last vertex), at most pairs_met_by_prefixes(family) (the sets inside
// a larger set do not take part), one count update each; then an O(1) overlap test for each pair
// sharing two prefix vertices, and unions for those sharing three vertices or more. `container` is
// containers_of(sets): the sets inside a larger one are left out and joined to it afterwards.
// Memory: the prefix postings with one list position per incidence, and 36 bytes per set (a counter,
// a Summary, a slot of the touched list). On the thread tuning's workers (work_blocks over the walk's
// steps) the walk splits by blocks of sets: 12 bytes per set for each worker's counters and touched
// list, and 12 bytes per pair found, applied in block order so the levels are the same at any count.
void link_pairs_by_shared_count(const SetFamily& sets, std::vector<Dsu>& levels, const Interrupt& interrupt,
                                const std::vector<std::uint32_t>& container);

// The number of (pair, shared prefix vertex) steps link_pairs_by_shared_count walks when no set lies
// inside another, over the sets of >= 3 vertices, in O(I).
std::uint64_t pairs_met_by_prefixes(const SetFamily& family, const Interrupt& interrupt);

}  // namespace facetry
