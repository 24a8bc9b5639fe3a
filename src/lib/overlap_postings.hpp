// The prefix postings of the overlap engine: the one inverted index from vertices to the sets holding
// them in their prefix, which the level-1 joins, the vertex-pair route and the pairwise route share.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {

// For each vertex, the ascending ids of the sets below `count` that hold it among all but their
// `dropped` last (most frequent) vertices, leaving out the sets with a container when `container` is
// given (overlap_containers); with `rests`, for each entry where the rest of the set after the
// vertex lies in family.vertices (read without a search in the set); with `positions`, the inverse:
// for each listed incidence family.vertices[i], where its entry lies in `sets` (kNoId if unlisted;
// one word per incidence). Built by one stable counting sort on the vertex: O(I + V) for I vertex
// incidences over V vertices; where the thread's tuning allows several threads, its passes run in
// blocks on workers (work_blocks), with 2,048 counters per block of sets and one per 2,048 vertices
// per chunk of the entries besides, and the lists come out the same.
struct PrefixPostings {
    struct Rest {
        std::uint32_t begin;
        std::uint32_t end;
    };
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> sets;
    std::vector<Rest> rests;
    std::vector<std::uint32_t> positions;  // per incidence of a listed prefix: where its entry lies

    std::span<const std::uint32_t> of(std::uint32_t v) const {
        return {sets.data() + offsets[v], sets.data() + offsets[v + 1]};
    }
};

struct PrefixSelection {
    std::size_t dropped = 1;
    std::uint32_t count;                                  // the sets 0..count-1
    const std::vector<std::uint32_t>* container = nullptr;  // sets with a container left out
    bool rests = true;
    bool positions = false;
    bool radix = true;  // false: on one thread, one scatter pass whatever the vertex count
};
PrefixPostings index_prefixes(const SetFamily& family, const PrefixSelection& selection, const Interrupt& interrupt);

}  // namespace facetry
