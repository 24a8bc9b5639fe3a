// Grouping of equal sets: the one way the core finds repeated vertex sets (repeated simplices, twin
// kernels). Items are sorted by a seeded hash of their set, by content only to break hash ties, then
// by item, so equal sets form runs whose first item is their smallest; groups are numbered in
// ascending order of that smallest item, which does not depend on the hash seed.
// Cost: O(I + n log n) hashes and comparisons for n items of I members in all, plus one content
// comparison per hash tie.
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <span>
#include <vector>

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
    struct Keyed {
        std::uint64_t hash;
        std::uint32_t item;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::span<const std::uint32_t> set = set_of(i);
        if (!set.empty()) keyed.push_back({hash_values(set), i});
        interrupt.tick();
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        interrupt.tick();  // a throw leaves `keyed` valid but unsorted, and it is discarded
        if (a.hash != b.hash) return a.hash < b.hash;
        const std::span<const std::uint32_t> sa = set_of(a.item), sb = set_of(b.item);
        const auto by_content = std::lexicographical_compare_three_way(sa.begin(), sa.end(), sb.begin(), sb.end());
        if (by_content != 0) return by_content < 0;
        return a.item < b.item;
    });
    // First the smallest item of each item's run, then, in ascending item order, the group numbers:
    // an item's smallest equal comes before it, so its number is known by then.
    EqualSetGroups groups;
    groups.group_of.assign(n, kNoId);
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        const bool starts_run = k == 0 || keyed[k].hash != keyed[k - 1].hash ||
                                !std::ranges::equal(set_of(keyed[k].item), set_of(keyed[k - 1].item));
        groups.group_of[keyed[k].item] = starts_run ? keyed[k].item : groups.group_of[keyed[k - 1].item];
        interrupt.tick();
    }
    std::vector<Keyed>().swap(keyed);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t smallest = groups.group_of[i];
        if (smallest == kNoId) continue;
        if (smallest == i) {
            groups.group_of[i] = static_cast<std::uint32_t>(groups.first.size());
            groups.first.push_back(i);
        } else {
            groups.group_of[i] = groups.group_of[smallest];
        }
    }
    return groups;
}

}  // namespace facetry
