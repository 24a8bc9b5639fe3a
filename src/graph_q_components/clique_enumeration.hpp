// Registers every clique of at most K vertices, size by size, and returns the largest size registered.
#pragma once

#include <cstdint>

#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/clique_manager.hpp"
#include "lib/interrupt.hpp"

namespace facetry {

// Cliques are registered over dense vertex indices of `graph`, in an empty `registry`. Ids come out size
// by size, and within a size in lexicographic order of the ascending vertex sequences. A bound of 0
// registers nothing. The passes stop at the first size without cliques, so a huge bound costs nothing.
std::uint32_t enumerate_cliques(const Adjacency& graph, std::uint32_t max_clique_size,
                                CliqueManager& registry, const Interrupt& interrupt = {});

}  // namespace facetry
