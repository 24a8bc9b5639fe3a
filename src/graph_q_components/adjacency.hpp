// The undirected graph seen by the clique stage, in compressed sparse rows. A vertex is present exactly
// when it is an endpoint of some edge. Vertices are relabelled to their dense position in ascending
// order, which keeps every ascending and lexicographic order of the original labels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/types.hpp"

namespace facetry {

struct Adjacency {
    std::vector<Vertex> vertices;            // index -> label; ascending from make_adjacency
    std::vector<std::uint32_t> offsets;      // vertices.size() + 1 entries
    std::vector<std::uint32_t> neighbours;   // dense indices, ascending per vertex; never the vertex itself

    std::uint32_t vertex_count() const { return static_cast<std::uint32_t>(vertices.size()); }
    std::span<const std::uint32_t> neighbours_of(std::uint32_t dense) const {
        return {neighbours.data() + offsets[dense], neighbours.data() + offsets[dense + 1]};
    }
};

// Symmetric adjacency of the edges: each edge is recorded in both directions, repeats collapse, and a
// self-loop makes its vertex present without listing it as its own neighbour. O(n + m log Δ) after the
// relabelling (dense_endpoints), for the largest degree Δ.
Adjacency make_adjacency(std::span<const Edge> edges);

}  // namespace facetry
