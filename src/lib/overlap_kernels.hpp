// The sets of a family without their private vertices (held by that set alone). A private vertex
// never counts in an overlap, so two sets share exactly what their kernels share, and sets with one
// kernel K (twins: one core with a vertex of each set's own, as in a group meeting again with one
// newcomer) share |K| vertices: they are joined at every level up to |K| - 1, and above it they share
// too little with anything to be joined at all. So the overlap engine can run on the distinct kernels,
// each standing for its twins.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {

struct Kernels {
    SetFamily family;                      // the distinct non-empty kernels
    std::vector<std::uint32_t> of_set;     // per set of the original family: its kernel's id, or none
    std::vector<std::uint32_t> twin_of;    // per kernel id: one set of the original family with it
};

// The kernels, when the private incidences are at least 1/16 of all (OverlapTuning): below that, the
// engine's work on the kernels differs little from its work on the sets. O(I) to find the private vertices; then
// the kernels are grouped by a seeded hash, O(n log n + I).
std::optional<Kernels> kernels_worth_joining(const SetFamily& family, const Interrupt& interrupt);

}  // namespace facetry
