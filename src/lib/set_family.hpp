// A family of distinct finite vertex sets in the layout the overlap engine works on: sets numbered by
// descending size (so the sets of at least k vertices are the ids below a bound) and vertices
// renumbered rarest first (so the first vertices of every ascending set are its least shared ones).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/interrupt.hpp"

namespace facetry {

struct SetFamily {
    std::vector<std::uint32_t> offsets;       // set s spans vertices[offsets[s], offsets[s + 1])
    std::vector<std::uint32_t> vertices;      // dense, rarest first; ascending within a set
    std::vector<std::uint32_t> at_least;      // at_least[q]: number of sets with at least q + 1 vertices
    std::vector<std::uint32_t> input_index;   // set id -> position of the set in the input
    std::vector<std::uint32_t> vertex_label;  // dense vertex -> the label it had in the input
    std::uint32_t vertex_count = 0;

    std::uint32_t count() const { return static_cast<std::uint32_t>(offsets.size() - 1); }
    std::span<const std::uint32_t> set(std::uint32_t s) const {
        return {vertices.data() + offsets[s], vertices.data() + offsets[s + 1]};
    }
    std::uint32_t size_of(std::uint32_t s) const { return offsets[s + 1] - offsets[s]; }
    // All but the `dropped` last (most frequent) vertices of set s: the prefix that a pair sharing
    // more than `dropped` vertices has a common vertex in.
    std::span<const std::uint32_t> prefix(std::uint32_t s, std::size_t dropped) const {
        const std::uint32_t size = size_of(s);
        return set(s).first(size > dropped ? size - dropped : 0);
    }
};

// Input set i is labels[input_offsets[i], input_offsets[i + 1]): non-empty, its labels distinct (in any
// order), and no two sets equal. Sets of one size keep their input order. O(incidences) after a radix
// sort of the labels.
SetFamily make_set_family(std::span<const std::uint32_t> input_offsets, std::span<const std::uint32_t> labels,
                          const Interrupt& interrupt = {});

}  // namespace facetry
