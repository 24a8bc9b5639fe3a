// The pairs of sets that share at least s vertices, and how many they share: the edges of the s-line
// graph of a hypergraph (its edges as the sets) or, given the conjugate, of its nodes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

// Sets over dense vertex ids (each value's rank among the distinct ones), each ascending without
// repeats, in compressed rows; and for each vertex the ascending ids of the sets of at least `s`
// vertices holding it.
struct DenseSets {
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> vertices;
    std::uint32_t vertex_count = 0;

    std::uint32_t count() const { return static_cast<std::uint32_t>(offsets.size() - 1); }
    std::uint32_t size_of(std::uint32_t s) const { return offsets[s + 1] - offsets[s]; }
    std::span<const std::uint32_t> set(std::uint32_t s) const {
        return {vertices.data() + offsets[s], vertices.data() + offsets[s + 1]};
    }
};

struct Postings {
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> sets;

    std::span<const std::uint32_t> of(std::uint32_t v) const {
        return {sets.data() + offsets[v], sets.data() + offsets[v + 1]};
    }
};

// Input as in find_shared_vertex_pairs. O(I log I) for I incidences (a sort of the distinct values);
// SizeLimitExceeded beyond 32-bit counts.
DenseSets dense_sets(std::span<const std::int64_t> offsets, std::span<const Vertex> vertices, const Interrupt& interrupt = {});
// One counting sort: O(I + V).
Postings index_postings(const DenseSets& sets, std::uint32_t s);

// Pair k is (first[k], second[k]) with first[k] < second[k], the sets' positions in the input, sharing
// shared[k] >= s vertices; the pairs ascend by first, then second.
struct SharedVertexPairs {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> second;
    std::vector<std::uint32_t> shared;
};

// Set i is vertices[offsets[i], offsets[i + 1]) (any vertex values, repeats counting once; offsets
// rise from 0 to vertices.size()); equal sets are distinct sets, and s >= 1. Each set of at least s
// vertices counts, over the postings (vertex -> the later sets of at least s vertices holding it) of
// its own vertices, how many it shares with every set it meets; no pair sharing nothing is looked at.
// Cost: O(I log I) to renumber and sort the I vertex incidences, then one step per (pair, shared
// vertex) among the sets of at least s vertices, sum over vertices v of deg(v)^2 / 2 at most, plus a
// sort of each set's partners; memory O(I + n) besides the result. SizeLimitExceeded when the sets or
// the incidences exceed 32-bit counts.
SharedVertexPairs find_shared_vertex_pairs(std::span<const std::int64_t> offsets, std::span<const Vertex> vertices,
                                           std::uint32_t s, const Interrupt& interrupt = {});

}  // namespace facetry
