// Registry of cliques: dense ids in registration order, lookup by vertex set, and ids by vertex count;
// the growing clique complex of the persistence routine keeps its cliques here.
// Vertex sets live back to back in one pool; the lookup table stores only ids and hashes the pool.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lib/types.hpp"

namespace facetry {

using Clique = std::vector<Vertex>;  // ascending, distinct

struct CliqueManager {
    std::vector<std::vector<CliqueId>> ids_by_size;  // index: vertex count; ids ascending
    std::vector<Vertex> pool;                         // all vertex sets, back to back
    std::vector<std::uint64_t> offsets{0};            // clique i is pool[offsets[i], offsets[i + 1])

    std::uint32_t size() const { return static_cast<std::uint32_t>(offsets.size() - 1); }
    std::span<const Vertex> clique(CliqueId id) const {
        return {pool.data() + offsets[id], pool.data() + offsets[id + 1]};
    }
    std::span<const CliqueId> ids_of_size(std::size_t vertex_count) const;  // empty when none

    void add_clique(std::span<const Vertex> clique);  // ascending vertices; a known set is ignored
    std::optional<CliqueId> find(std::span<const Vertex> clique) const;

private:
    // A slot packs a clique id (low half) with the high half of its hash, so a probe compares the
    // stored vertices only when the tags agree.
    static constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};

    // The slot holding `clique`, or the empty slot that ends its probe run.
    std::size_t probe(std::span<const Vertex> clique, std::uint64_t hash) const;
    void grow_table();

    std::vector<std::uint64_t> slots_;  // open addressing, power-of-two capacity, load at most 1/2
};

// Calls visit(std::span<const Vertex>) for every k-subset of `elements` (ascending), in lexicographic
// order, reusing `current` as scratch.
template <class Visit>
void combinations_recursive(std::span<const Vertex> elements, std::size_t k, std::size_t start,
                            std::vector<Vertex>& current, Visit&& visit) {
    if (current.size() == k) {
        visit(std::span<const Vertex>(current));
        return;
    }
    const std::size_t n = elements.size();
    for (std::size_t i = start; i < n; ++i) {
        if (k - current.size() > n - i) break;  // too few elements left to complete a subset
        current.push_back(elements[i]);
        combinations_recursive(elements, k, i + 1, current, visit);
        current.pop_back();
    }
}

}  // namespace facetry
