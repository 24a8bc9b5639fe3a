// Value types shared by the whole core. Widths are fixed so that results and messages are the same on
// every platform: vertices and clique-size bounds are 32-bit unsigned, q levels 32-bit signed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lib/flat_components.hpp"

namespace facetry {

using Vertex = std::uint32_t;
using Level = std::int32_t;
using SimplexIndex = std::uint32_t;
using CliqueId = std::uint32_t;
using CliqueBound = std::optional<std::uint32_t>;  // max_q: the largest clique size, absent: no bound

// The largest clique size K that max_q admits: max_q itself, except that 0 counts as 1; `unbounded`
// when absent.
inline std::uint32_t clique_size_bound(CliqueBound max_q, std::uint32_t unbounded) {
    return max_q ? (*max_q == 0 ? 1 : *max_q) : unbounded;
}

// The entry at position q holds the components of level q.
using SimplexHierarchy = std::vector<FlatComponents<SimplexIndex>>;  // members ascending
using ComponentLevels = std::vector<FlatComponents<Vertex>>;        // vertices ascending

struct Edge {
    Vertex u;
    Vertex v;
};

struct WeightedEdge {
    Vertex u;
    Vertex v;
    double weight;
};

struct PersistenceRecord {
    Level q;
    std::vector<Vertex> vertices;  // strictly ascending
    double birth;
    double death;
};

}  // namespace facetry
