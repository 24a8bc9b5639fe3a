// All levels of a set family joined by shared vertices: at level q the sets of at least q + 1
// vertices, two of them joined when they share at least q + 1 vertices. The one engine behind the
// q-components of a simplex list and of a graph (over its maximal cliques).
//
// Levels 0 and 1 have direct joins (overlap_low_levels). Levels >= 2 go top-down (overlap_top_down):
// the pass for level q joins the pairs sharing q + 1 vertices that are not joined yet, with prefix and
// position filters over the vertices still shared between classes, so dense regions that merge at
// high levels drop out of the levels below. Where the pairs that meet are few (a cost estimate counts
// them in O(I)) and the 64 most frequent vertices hold less than three quarters of the incidences
// (where they hold more, the passes test a pair in O(1) from their bound), one pass meeting each
// pair once and applying it at all its levels is faster: a walk over the sets' prefix lists
// (overlap_pairwise); or, for few sets over popular vertices, bit-sliced counts of each set's shared
// vertices with all later sets, 64 to a word (overlap_bit_counts); or, where most pairs that meet
// share a single vertex, a pass over the vertex pairs that also gives level 1 (overlap_vertex_pairs;
// its estimate samples one first vertex in 16). Where many vertices belong to one set alone, all of
// this runs on the sets' kernels (overlap_kernels), so that sets differing only in such vertices are
// met as one.
#pragma once

#include <cstdint>
#include <functional>

#include "lib/dsu.hpp"
#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {

// Calls read_level(q, classes) for q = level_count - 1 down to 0, where the classes of `classes`
// restricted to the sets of at least q + 1 vertices (ids below family.at_least[q]) are the components
// of level q. Needs level_count <= family.at_least.size(). The Dsu is shared between calls:
// read_level may call find but must not unite. Cost, for I vertex incidences: O(I) per level plus the
// pairs met by the filters (pairwise: the overlapping pairs sharing a prefix vertex); memory O(I).
// The plan (kernels, route, containers: OverlapPlan) follows the thread's tuning, which may force
// any part of it, and is logged to its scope (tuning.hpp).
void join_overlapping_sets(const SetFamily& family, std::size_t level_count,
                           const std::function<void(std::size_t q, Dsu& classes)>& read_level,
                           const Interrupt& interrupt = {});

}  // namespace facetry
