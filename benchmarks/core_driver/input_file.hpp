// The benchmark's input file: one case's input as flat arrays, written by benchmarks/recipes_core.py.
//
// Layout (native byte order): the 8 bytes "FCTRYIN1", a uint32 kind, a uint32 of zero, then
//   simplices:      uint64 n, uint64 m; uint64 offsets[n + 1] (offsets[0] = 0, offsets[n] = m); uint32 vertices[m]
//   edges:          uint64 n; uint32 endpoints[2 n]
//   weighted edges: uint64 n; uint32 endpoints[2 n]; float64 weights[n]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/types.hpp"

namespace facetry::bench {

enum class InputKind : std::uint32_t { simplices = 1, edges = 2, weighted_edges = 3 };

struct CaseInput {
    InputKind kind{};
    std::vector<std::vector<Vertex>> simplices;
    std::vector<Edge> edges;
    std::vector<WeightedEdge> weighted_edges;
};

// Throws std::runtime_error naming the fault when the file is unreadable, truncated or inconsistent.
CaseInput read_case_input(const std::string& path);

}  // namespace facetry::bench
