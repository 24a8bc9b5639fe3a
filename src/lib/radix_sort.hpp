// Stable sort of items by a 64-bit key in LSD radix passes of 16 bits: one read pass counts every
// digit at once, and a digit that all keys share costs no pass. Below radix_sort_from items
// (NumberingTuning, 65,536) a comparison sort, as the bucket tables do not repay fewer.
// O(items · digits that vary) and one scratch copy of the items, O(k log k) below the threshold.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/tuning.hpp"

namespace facetry {

template <class Item, class Key>
void stable_sort_by_key(std::vector<Item>& items, Key key, const Interrupt& interrupt) {
    constexpr unsigned kDigits = 4;
    constexpr std::size_t kBuckets = std::size_t{1} << 16;
    if (items.size() < tuning().numbering.radix_sort_from) {
        std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return key(a) < key(b); });
        return;
    }
    std::vector<std::size_t> counts(kDigits * kBuckets, 0);
    for (const Item& item : items) {
        const std::uint64_t k = key(item);
        for (unsigned d = 0; d < kDigits; ++d) ++counts[d * kBuckets + ((k >> (16 * d)) & (kBuckets - 1))];
        interrupt.tick();
    }
    std::vector<Item> scratch(items.size());
    for (unsigned d = 0; d < kDigits; ++d) {
        std::size_t* const start = counts.data() + d * kBuckets;
        if (std::find(start, start + kBuckets, items.size()) != start + kBuckets) continue;  // one bucket holds all
        std::size_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) sum += std::exchange(start[b], sum);
        for (const Item& item : items) {
            scratch[start[(key(item) >> (16 * d)) & (kBuckets - 1)]++] = item;
            interrupt.tick();
        }
        items.swap(scratch);
    }
}

}  // namespace facetry
