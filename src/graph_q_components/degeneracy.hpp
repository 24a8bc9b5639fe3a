// Degeneracy (smallest-last) order of a graph, by Matula and Beck's bucket queue: repeatedly remove a
// vertex of least remaining degree. Every vertex has at most `degeneracy` neighbours later in the
// order, which bounds the candidate sets of the clique searches that start from it; the same pass
// gives every vertex's core number. O(n + m).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph_q_components/adjacency.hpp"

namespace facetry {

struct DegeneracyOrder {
    std::vector<std::uint32_t> order;  // position -> vertex
    std::vector<std::uint32_t> rank;   // vertex -> position
    std::vector<std::uint32_t> core;   // vertex -> core number: the largest k of a k-core holding it
    std::uint32_t degeneracy = 0;      // the largest count of later neighbours of any vertex
};

DegeneracyOrder degeneracy_order(const Adjacency& graph);

// The graph oriented by `rank`: each row keeps the neighbours of higher rank (toward later) or of lower
// rank (toward earlier), ascending by vertex id. Over the degeneracy order a k-clique is found once,
// from its earliest vertex, through rows of at most d later neighbours. O(n + m).
enum class Toward { later, earlier };
Adjacency orient_by_rank(const Adjacency& graph, std::span<const std::uint32_t> rank, Toward toward = Toward::later);

}  // namespace facetry
