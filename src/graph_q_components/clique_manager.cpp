#include "graph_q_components/clique_manager.hpp"

#include <algorithm>

#include "lib/internal_failure.hpp"
#include "lib/seeded_hash.hpp"

namespace facetry {

std::span<const CliqueId> CliqueManager::ids_of_size(std::size_t vertex_count) const {
    if (vertex_count >= ids_by_size.size()) return {};
    return ids_by_size[vertex_count];
}

namespace {

std::uint64_t tag_of(std::uint64_t hash) { return hash & 0xffffffff00000000ull; }
CliqueId id_in(std::uint64_t slot) { return static_cast<CliqueId>(slot); }

}  // namespace

std::size_t CliqueManager::probe(std::span<const Vertex> key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = tag_of(hash);
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t entry = slots_[slot];
        if (entry == kEmptySlot) return slot;
        if (tag_of(entry) != tag) continue;
        const std::span<const Vertex> stored = clique(id_in(entry));
        if (std::equal(stored.begin(), stored.end(), key.begin(), key.end())) return slot;
    }
}

void CliqueManager::grow_table() {
    std::vector<std::uint64_t> grown(slots_.empty() ? 16 : slots_.size() * 2, kEmptySlot);
    const std::size_t mask = grown.size() - 1;
    for (CliqueId id = 0; id < size(); ++id) {
        const std::uint64_t hash = hash_values(clique(id));
        std::size_t slot = static_cast<std::size_t>(hash) & mask;
        while (grown[slot] != kEmptySlot) slot = (slot + 1) & mask;
        grown[slot] = tag_of(hash) | id;
    }
    slots_.swap(grown);
}

void CliqueManager::add_clique(std::span<const Vertex> vertices) {
    const std::uint64_t hash = hash_values(vertices);
    std::size_t slot = slots_.empty() ? 0 : probe(vertices, hash);
    if (!slots_.empty() && slots_[slot] != kEmptySlot) return;

    const CliqueId id = size();
    // The all-ones id would make an entry with an all-ones tag look empty.
    ensure(id < ~CliqueId{0}, "clique registry is full");
    // Keep the load at most one half, so probe runs stay short. Probed before the pool grows:
    // `vertices` may point into the pool (a prefix of a registered clique, say) and would dangle.
    if (2 * (std::size_t{id} + 1) > slots_.size()) {
        grow_table();
        slot = probe(vertices, hash);
    }

    const std::size_t pool_size = pool.size();
    try {
        if (pool.size() + vertices.size() > pool.capacity()) {
            std::vector<Vertex> grown;
            grown.reserve(std::max(2 * pool.capacity(), pool.size() + vertices.size()));
            grown.insert(grown.end(), pool.begin(), pool.end());
            grown.insert(grown.end(), vertices.begin(), vertices.end());
            pool.swap(grown);
        } else {
            pool.resize(pool_size + vertices.size());  // no reallocation, so `vertices` stays valid
            std::copy(vertices.begin(), vertices.end(), pool.begin() + static_cast<std::ptrdiff_t>(pool_size));
        }
        offsets.push_back(pool.size());
        if (vertices.size() >= ids_by_size.size()) ids_by_size.resize(vertices.size() + 1);
        ids_by_size[vertices.size()].push_back(id);
    } catch (...) {
        // Leave the registry as it was, so a failed registration is invisible.
        pool.resize(pool_size);
        offsets.resize(std::size_t{id} + 1);
        throw;
    }
    slots_[slot] = tag_of(hash) | id;
}

std::optional<CliqueId> CliqueManager::find(std::span<const Vertex> vertices) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint64_t entry = slots_[probe(vertices, hash_values(vertices))];
    if (entry == kEmptySlot) return std::nullopt;
    return id_in(entry);
}

}  // namespace facetry
