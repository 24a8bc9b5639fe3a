// Shortest paths in an unweighted undirected graph given as pairs of nodes (an s-line graph): one
// breadth-first search per source, the sources shared among worker threads, for the path metrics
// (eccentricity, closeness, harmonic centrality, betweenness) of every node at once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/shared_vertex_pairs.hpp"

namespace facetry {

// Nodes are 0 .. n - 1; pair k joins first[k] and second[k]. The pairs are distinct and no pair joins
// a node to itself.
struct NodePairs {
    std::uint32_t n = 0;
    std::span<const std::uint32_t> first;
    std::span<const std::uint32_t> second;
};

struct PathSums {
    std::vector<std::uint32_t> eccentricity;  // the longest distance to a node it reaches
    std::vector<std::uint32_t> reached;       // the nodes it reaches, itself included
    std::vector<std::uint64_t> distance_sum;  // the sum of the distances to them
    std::vector<double> harmonic;             // the sum of 1 / distance over them, itself excepted
    std::vector<double> betweenness;          // Brandes' dependencies, each unordered pair once; empty unless asked
};

// Every node's sums over the nodes it reaches. Cost: O(n (n + m)) for m pairs, spread over the machine's
// cores (Brandes' accumulation doubles it); memory O(n + m) per thread, and with betweenness O(n) per
// lane of sources (64 lanes at most), whose fixed count makes the sums the same on every machine.
// IndexError-style std::out_of_range for a node outside 0 .. n - 1.
PathSums all_source_path_sums(const NodePairs& pairs, bool betweenness, const Interrupt& interrupt = {});

// The sums of all_source_path_sums (betweenness excepted) for the 1-line graph of `sets`, two sets joined
// when they share a vertex, searched over the incidences instead of the pairs: each search expands
// every vertex once, O(I + n) for I incidences, where the pairs, a clique per vertex, number up to
// sum over vertices of deg(v)^2 / 2. O(n (I + n)) in all, spread over the cores.
PathSums incidence_path_sums(const DenseSets& sets, const Interrupt& interrupt = {});

// The distance from `source` to every node, -1 where no path leads. O(n + m).
std::vector<std::int64_t> distances_from(const NodePairs& pairs, std::uint32_t source, const Interrupt& interrupt = {});

}  // namespace facetry
