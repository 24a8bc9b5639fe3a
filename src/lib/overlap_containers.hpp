// The sets of a family lying inside a larger one. Such a set s ⊂ t joins t at every level it takes
// part in, and a pair (s, u) is implied by (t, u), since s ∩ u ⊆ t ∩ u: the routes that meet each
// pair once leave s out and join it to t afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/dsu.hpp"
#include "lib/ids.hpp"
#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {


// One bit of a 64-bit Bloom word summarising a vertex set.
inline std::uint64_t bloom_bit(std::uint32_t vertex) { return std::uint64_t{1} << ((vertex * 0x9e3779b9u) >> 26); }

// For each set of >= 3 vertices, a larger set holding it, or kNoId. A container holds the
// set's first (rarest) vertex, so only that vertex's larger holders are tried. Cost: those holders,
// each tried by a test of 64-bit Bloom words and, when it passes, one includes_sorted, after a
// counting sort of the incidences. The searches split into blocks on worker threads (work_blocks).
std::vector<std::uint32_t> containers_of(const SetFamily& family, const Interrupt& interrupt);

// Joins each set with a container to it, in levels[2 .. |s| - 1]. O(sets of >= 3 vertices x levels).
void join_contained_sets(const SetFamily& family, const std::vector<std::uint32_t>& container, std::vector<Dsu>& levels);

}  // namespace facetry
