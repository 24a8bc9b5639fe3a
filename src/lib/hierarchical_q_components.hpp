// find_hierarchical_q_components: the q-connected components of an explicit list of simplices, for
// every level.
//
// Computes: simplex i is the set of the vertices of simplices[i] (repeats count once). At level q the
// simplices of at least q + 1 vertices take part, and two of them are q-near when they share at least
// q + 1 vertices; a component is a class of the q-connected simplices (chains of q-near ones). Entry q
// of the result holds the components of level q, for q from 0 to the largest dimension; each
// component is the list of its simplices' indices in `simplices`.
//
// Orders. Guaranteed: the levels ascend by q; the indices of every component ascend; at every level
// the components come in ascending order of their smallest index (for disjoint sets, the
// lexicographic order). Unspecified: nothing else; the result is a function of the input alone.
// Edge cases: no simplices, no levels; only empty simplices, one level without components.
//
// Route: equal vertex sets are grouped (equal_sets.hpp, O(I + n log n) for n simplices of I vertex
// incidences) and the distinct sets joined by the overlap engine (join_overlapping_sets: its plan,
// routes and costs in overlap_levels.hpp and docs/design.rst); then one find per simplex and level it
// takes part in, O(I + n · levels). Memory O(I + n) beside the result.
// Errors: SizeLimitExceeded past 2^32 - 1 simplices or vertex incidences; the interrupt's exception.
// References: Atkin, "From cohomology in physics to q-connectivity in social sciences" (1972), for
// q-analysis; the overlap engine's own references are in its route headers.
#pragma once

#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

// Simplex i is the set of the vertices of simplices[i] (repeats count once). Entry q of the result
// holds the components of level q as ascending simplex indices, every level ordered by smallest index
// (for disjoint sets, the lexicographic order that the engine promises).
SimplexHierarchy find_hierarchical_q_components(std::vector<std::vector<Vertex>> simplices,
                                                const Interrupt& interrupt = {});

}  // namespace facetry
