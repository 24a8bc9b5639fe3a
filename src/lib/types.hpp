// Value types shared by the whole core. Widths are fixed so that results and messages are the same on
// every platform: vertices and clique-size bounds are 32-bit unsigned, q levels 32-bit signed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace facetry {

using Vertex = std::uint32_t;
using Level = std::int32_t;
using SimplexIndex = std::uint32_t;
using CliqueId = std::uint32_t;
using MaxQ = std::optional<std::uint32_t>;  // absent: no bound on the clique size

// The largest clique size K that max_q admits: max_q itself, except that 0 counts as 1; `unbounded`
// when absent.
inline std::uint32_t clique_size_bound(MaxQ max_q, std::uint32_t unbounded) {
    return max_q ? (*max_q == 0 ? 1 : *max_q) : unbounded;
}

// One component per entry; the entry at position q of the outer vector holds level q.
using SimplexHierarchy = std::vector<std::vector<std::vector<SimplexIndex>>>;  // members ascending
using ComponentLevels = std::vector<std::vector<std::vector<Vertex>>>;        // vertices ascending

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
