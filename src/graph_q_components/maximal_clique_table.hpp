// The maximal cliques of a growing graph with their per-level elements, found by vertex set.
//
// Entries live in slots reused after removal, storage and all; an open-addressing index (linear
// probing, load at most one half, removal by backward shift) maps the order-free hash of a vertex set
// (set_hash, which the caller often knows from a related set) to its slot. Find, insert and remove
// cost O(1) expected plus one comparison of the vertex set.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/ids.hpp"

namespace facetry {

class MaximalCliqueTable {
public:
    // The slot of the clique with these vertices (ascending) and this set_hash, or kNoId.
    std::uint32_t find(std::span<const std::uint32_t> vertices, std::uint64_t hash) const;
    // Adds a clique not yet present; returns its slot.
    std::uint32_t insert(std::span<const std::uint32_t> vertices, std::span<const std::uint32_t> elements,
                         std::uint64_t hash);
    void erase(std::uint32_t slot);

    std::span<const std::uint32_t> vertices(std::uint32_t slot) const {
        return {entries_[slot].data.data(), entries_[slot].vertex_count};
    }
    std::span<const std::uint32_t> elements(std::uint32_t slot) const {
        const Entry& entry = entries_[slot];
        return std::span<const std::uint32_t>(entry.data).subspan(entry.vertex_count);
    }

private:
    struct Entry {
        std::uint64_t hash = 0;
        std::uint32_t vertex_count = 0;
        std::vector<std::uint32_t> data;  // the vertices, then the elements
    };

    std::size_t home(std::uint64_t hash) const { return static_cast<std::size_t>(hash) & (index_.size() - 1); }
    void grow_index();

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> free_;   // slots of removed entries
    std::vector<std::uint32_t> index_;  // entry slots or kNoId; power-of-two size
    std::size_t live_ = 0;
};

}  // namespace facetry
