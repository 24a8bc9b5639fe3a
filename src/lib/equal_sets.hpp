// Grouping of equal sets: the one way the core finds repeated vertex sets (repeated simplices, twin
// kernels). One pass over the items in ascending order looks each set up in an open-addressing table
// of the groups met so far, keyed by a seeded hash of the set and confirmed by content, so a group's
// first item is its smallest and groups are numbered in ascending order of it, which does not depend
// on the hash seed.
// Cost: O(I) for n items of I members in all: one hash step per member, an expected O(1) probes per
// item (the table stays at most half full, and the seed keeps colliding sets from being chosen
// offline), and one content comparison per item that repeats an earlier set or shares its 64-bit hash.
// Memory: a table of at most 4 slots (16 bytes each) per group, so repeated sets cost nothing more;
// in 2 MB pages once it is large (huge_pages.hpp), as its probes land anywhere in it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "lib/huge_pages.hpp"
#include "lib/ids.hpp"
#include "lib/interrupt.hpp"
#include "lib/seeded_hash.hpp"

namespace facetry {

struct EqualSetGroups {
    std::vector<std::uint32_t> group_of;  // per item: its group, kNoId for an empty set
    std::vector<std::uint32_t> first;     // per group: its smallest item, ascending
};

// set_of(i) gives item i's members, ascending and distinct, as a span of 32-bit ids; n < kNoId.
template <class SetOf>
EqualSetGroups group_equal_sets(std::uint32_t n, SetOf set_of, const Interrupt& interrupt) {
    struct Slot {
        std::uint64_t hash;
        std::uint32_t group;  // kNoId: free
    };
    std::vector<Slot> table(16, Slot{0, kNoId});
    std::size_t mask = table.size() - 1;
    // Doubling moves each group by its stored hash alone: no set is read again.
    const auto grow = [&] {
        std::vector<Slot> larger = huge_page_vector(table.size() * 2, Slot{0, kNoId});
        mask = larger.size() - 1;
        for (const Slot& slot : table) {
            if (slot.group == kNoId) continue;
            std::size_t at = static_cast<std::size_t>(slot.hash) & mask;
            while (larger[at].group != kNoId) at = (at + 1) & mask;
            larger[at] = slot;
        }
        table.swap(larger);
    };

    EqualSetGroups groups;
    groups.group_of.assign(n, kNoId);
    for (std::uint32_t i = 0; i < n; ++i) {
        interrupt.tick();
        const std::span<const std::uint32_t> set = set_of(i);
        if (set.empty()) continue;
        const std::uint64_t hash = hash_values(set);
        for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
            Slot& slot = table[at];
            if (slot.group == kNoId) {
                slot = {hash, static_cast<std::uint32_t>(groups.first.size())};
                groups.group_of[i] = slot.group;
                groups.first.push_back(i);
                if (2 * groups.first.size() > table.size()) grow();
                break;
            }
            if (slot.hash == hash && std::ranges::equal(set_of(groups.first[slot.group]), set)) {
                groups.group_of[i] = slot.group;
                break;
            }
            interrupt.tick();  // probes run long only in a test build's weak hash
        }
    }
    return groups;
}

}  // namespace facetry
