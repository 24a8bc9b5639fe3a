// Degeneracy (smallest-last) order of a graph, by Matula and Beck's bucket queue: repeatedly remove a
// vertex of least remaining degree. Every vertex has at most `degeneracy` neighbours later in the
// order, which bounds the candidate sets of the clique searches that start from it; the same pass
// gives every vertex's core number and its count of later neighbours. O(n + m).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "lib/interrupt.hpp"

namespace facetry {

struct DegeneracyOrder {
    std::vector<std::uint32_t> order;         // position -> vertex
    std::vector<std::uint32_t> rank;          // vertex -> position
    std::vector<std::uint32_t> core;          // vertex -> core number: the largest k of a k-core holding it
    std::vector<std::uint32_t> later_degree;  // vertex -> its count of neighbours later in the order
    std::uint32_t degeneracy = 0;             // the largest count of later neighbours of any vertex
};

DegeneracyOrder degeneracy_order(const Adjacency& graph);

// The graph numbered by a degeneracy order (vertex r is the vertex of rank r) and oriented along it:
// row r of `later` holds the ranks of its later neighbours, ascending, and later.vertices[r] is its
// label. Over the degeneracy order every row has at most d entries, and a k-clique is found once, from
// its earliest vertex, as a path along the rows. Each row is gathered from its vertex's neighbours and
// sorted, rows in blocks on worker threads (threads_for the 2m entries): O(n + m log d) in all.
struct RankedGraph {
    std::vector<std::uint32_t> dense_of_rank;  // rank -> dense vertex of the graph it came from
    Adjacency later;
};
RankedGraph rank_by_degeneracy(const Adjacency& graph, const DegeneracyOrder& order, const Interrupt& interrupt = {});

// The same rows the other way round: row r holds the ranks of the earlier neighbours, ascending.
// O(n + m).
Adjacency reverse_orientation(const Adjacency& later);

}  // namespace facetry
