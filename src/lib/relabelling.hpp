// Dense relabelling of vertex labels. The distinct endpoints of an edge list, ascending, give each
// label its dense index (its position); the map is monotone, so every ascending and lexicographic
// order of labels is also one of their indices.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "lib/size_limit.hpp"
#include "lib/tuning.hpp"
#include "lib/types.hpp"

namespace facetry {

// Whether `count` labels up to `largest` are numbered through a table of one slot per label value,
// O(count + largest) and no sort: when the largest label is at most label_table_spread (4) times the
// count (the usual 0..n-1 and their gappy variants). Otherwise the labels are sorted with their
// positions. The one choice of every dense numbering of labels in the core.
inline bool label_table_fits(std::uint32_t largest, std::size_t count) {
    return count > 0 && std::uint64_t{largest} <= tuning().numbering.label_table_spread * std::uint64_t{count};
}

// The labels (ascending, distinct) and, for edge i, the dense indices of its endpoints at ends[2i]
// and ends[2i + 1].
struct DenseEndpoints {
    std::vector<Vertex> labels;
    std::vector<std::uint32_t> ends;
};

// Works for any edge type with vertex fields `u` and `v` (Edge, WeightedEdge); at most 2^31 - 1 edges,
// so that every endpoint has a 32-bit position. O(E + largest label) through a label table
// (label_table_fits), else O(E log E); no lookup per endpoint either way.
template <class EdgeType>
DenseEndpoints dense_endpoints(std::span<const EdgeType> edges) {
    checked_count(edges.size(), "edges", std::numeric_limits<std::uint32_t>::max() / 2);
    DenseEndpoints result;
    const std::size_t count = 2 * edges.size();
    result.ends.resize(count);
    Vertex largest = 0;
    for (const EdgeType& edge : edges) largest = std::max({largest, edge.u, edge.v});

    if (label_table_fits(largest, count)) {
        constexpr std::uint32_t kAbsent = 0;
        std::vector<std::uint32_t> index(std::size_t{largest} + 1, kAbsent);
        for (const EdgeType& edge : edges) index[edge.u] = index[edge.v] = 1;
        std::uint32_t next = 0;
        for (std::size_t label = 0; label < index.size(); ++label) {
            if (index[label] != kAbsent) {
                index[label] = next++;
                result.labels.push_back(static_cast<Vertex>(label));
            }
        }
        for (std::size_t i = 0; i < edges.size(); ++i) {
            result.ends[2 * i] = index[edges[i].u];
            result.ends[2 * i + 1] = index[edges[i].v];
        }
        return result;
    }

    // (label, endpoint position) in one word, so one sort orders by label and keeps the positions.
    std::vector<std::uint64_t> keyed(count);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        keyed[2 * i] = std::uint64_t{edges[i].u} << 32 | (2 * i);
        keyed[2 * i + 1] = std::uint64_t{edges[i].v} << 32 | (2 * i + 1);
    }
    std::sort(keyed.begin(), keyed.end());
    for (const std::uint64_t key : keyed) {
        const auto label = static_cast<Vertex>(key >> 32);
        if (result.labels.empty() || result.labels.back() != label) result.labels.push_back(label);
        result.ends[static_cast<std::uint32_t>(key)] = static_cast<std::uint32_t>(result.labels.size() - 1);
    }
    result.labels.shrink_to_fit();
    return result;
}

}  // namespace facetry
