// The core's levels as a few flat arrays, in the engine's canonical order: within a level the
// components ascend lexicographically by their sorted members, so equal vertex sets stand together.
// Plain C++: the entries hand these vectors to numpy as they are.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry::engine {

// Compressed rows: row r is values[offsets[r] .. offsets[r + 1]).
struct Rows {
    std::vector<std::int64_t> offsets{0};
    std::vector<std::uint32_t> values;

    std::size_t size() const { return offsets.size() - 1; }
};

// Level q holds the components levels[q] .. levels[q + 1] - 1, numbered across all levels.
struct SimplexLevels {
    std::vector<std::int64_t> levels{0};
    Rows members;   // simplex indices of each component, ascending
    Rows vertices;  // the union of the component's simplices, ascending
};

struct VertexLevels {
    std::vector<std::int64_t> levels{0};
    Rows vertices;  // ascending
};

// The simplices as compressed rows of vertex labels, repeats allowed.
struct SimplexRows {
    std::span<const std::int64_t> offsets;
    std::span<const Vertex> vertices;
};

// The core's hierarchy of `simplices` (its components ordered by smallest member, which for disjoint
// sets is the lexicographic order) with each component's vertex union. The unions mark vertices in a
// table indexed by label when the largest label is below 4 incidences + 1024, else by rank among the
// distinct labels (one sort of the incidences). Each simplex's distinct keys are sorted once, O(I);
// then a component of one simplex (nearly all above level 0) is a copy of that row, and a larger one
// costs its members' distinct keys plus a sort of the union, or a read of the table in order when the
// union fills a sixteenth of it.
SimplexLevels flatten_simplex_levels(const SimplexHierarchy& hierarchy, SimplexRows simplices,
                                     const Interrupt& interrupt);

// The graph's levels, each sorted lexicographically: radix passes over the components' first two
// vertices, O(C) for C components of a level, then a comparison sort of each run that shares them
// (rare: components of one level share no clique of q + 1 vertices); the copy, O(incidences).
VertexLevels flatten_vertex_levels(const ComponentLevels& levels, const Interrupt& interrupt);

}  // namespace facetry::engine
