// Levels 0 and 1 of the overlap engine (join_overlapping_sets), which have direct joins.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/dsu.hpp"
#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {

// Joins every two sets that share a vertex: each set with the first set that held each of its
// vertices. O(I) finds for I vertex incidences; on several threads (work_blocks) also one walk up the
// parents per set and a list of the unions that join two classes (8 bytes each).
void link_shared_vertices(const SetFamily& family, Dsu& classes, const Interrupt& interrupt);

// Joins every two sets that share two vertices, given `classes` already joining those that share
// three. Each set holding two vertices that sets of another class hold too takes the cheaper of its
// vertex pairs (a square of its size) and a walk over the prefix lists of its vertices (their total
// length), so the cost is O(I) finds plus the sum over those sets of that minimum.
// A set inside another (`container`, as for TopDownPasses, or empty) joins it and looks for nothing.
// On the thread tuning's workers the grouping (by blocks of first vertices) and the walks (by blocks
// of sets) split: per worker 8 bytes per vertex, or 4 per set and 4 per vertex; 8 bytes per union
// found between two classes, applied in block order so the classes are the same at any count.
void link_pairs_sharing_two_vertices(const SetFamily& family, Dsu& classes, const Interrupt& interrupt,
                                     const std::vector<std::uint32_t>& container);

}  // namespace facetry
