#include "graph_q_components/maximal_clique_table.hpp"

#include <algorithm>

#include "lib/ids.hpp"
#include "lib/size_limit.hpp"

namespace facetry {

std::uint32_t MaximalCliqueTable::find(std::span<const std::uint32_t> vertices, std::uint64_t hash) const {
    if (index_.empty()) return kNoId;
    for (std::size_t at = home(hash);; at = (at + 1) & (index_.size() - 1)) {
        const std::uint32_t slot = index_[at];
        if (slot == kNoId) return kNoId;
        const Entry& entry = entries_[slot];
        if (entry.hash == hash && std::ranges::equal(vertices, this->vertices(slot))) return slot;
    }
}

void MaximalCliqueTable::grow_index() {
    std::vector<std::uint32_t> old(std::max<std::size_t>(16, 2 * index_.size()), kNoId);
    old.swap(index_);
    for (const std::uint32_t slot : old) {
        if (slot == kNoId) continue;
        std::size_t at = home(entries_[slot].hash);
        while (index_[at] != kNoId) at = (at + 1) & (index_.size() - 1);
        index_[at] = slot;
    }
}

std::uint32_t MaximalCliqueTable::insert(std::span<const std::uint32_t> vertices, std::span<const std::uint32_t> elements,
                                         std::uint64_t hash) {
    if (2 * (live_ + 1) > index_.size()) grow_index();
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = checked_count(entries_.size(), "maximal cliques", kNoId - 1);
        entries_.emplace_back();
    }
    Entry& entry = entries_[slot];
    entry.hash = hash;
    entry.vertex_count = static_cast<std::uint32_t>(vertices.size());
    entry.data.assign(vertices.begin(), vertices.end());
    entry.data.insert(entry.data.end(), elements.begin(), elements.end());
    std::size_t at = home(hash);
    while (index_[at] != kNoId) at = (at + 1) & (index_.size() - 1);
    index_[at] = slot;
    ++live_;
    return slot;
}

// Backward shift: the entries after the hole that may move into it (their home is not in the hole's
// cyclic range after it) close the gap, so no tombstones are needed.
void MaximalCliqueTable::erase(std::uint32_t slot) {
    const std::size_t mask = index_.size() - 1;
    std::size_t hole = home(entries_[slot].hash);
    while (index_[hole] != slot) hole = (hole + 1) & mask;
    for (std::size_t at = (hole + 1) & mask; index_[at] != kNoId; at = (at + 1) & mask) {
        const std::size_t wanted = home(entries_[index_[at]].hash);
        if (((at - wanted) & mask) >= ((at - hole) & mask)) {
            index_[hole] = index_[at];
            hole = at;
        }
    }
    index_[hole] = kNoId;
    entries_[slot].data.clear();  // its storage serves the next clique put in this slot
    free_.push_back(slot);
    --live_;
}

}  // namespace facetry
