// The prefix postings that the level-1 joins and the vertex-pair route of the overlap engine share.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {

// For each vertex, the ascending ids of the sets that hold it among all but their `dropped` last
// (most frequent) vertices, and for each such entry where the rest of the set after the vertex lies
// in family.vertices (read without a search in the set). Built by one counting sort: O(I + V) for
// I vertex incidences over V vertices.
struct PrefixPostings {
    struct Rest {
        std::uint32_t begin;
        std::uint32_t end;
    };
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> sets;
    std::vector<Rest> rests;

    std::span<const std::uint32_t> of(std::uint32_t v) const {
        return {sets.data() + offsets[v], sets.data() + offsets[v + 1]};
    }
};

PrefixPostings index_prefixes(const SetFamily& family, std::size_t dropped, const Interrupt& interrupt);

}  // namespace facetry
