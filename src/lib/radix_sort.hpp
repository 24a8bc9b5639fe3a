// Stable sort of items by a 64-bit key in LSD radix passes of 16 bits: one read pass finds the bits
// that vary among the keys, and a digit that all keys share costs no pass; each pass that remains
// counts its digit, then scatters, over one bucket table of 512 KB. Below radix_sort_from items
// (NumberingTuning, 65,536) a comparison sort, as the bucket table does not repay fewer.
// O(items · (1 + 2 · digits that vary)) and one scratch copy of the items, O(k log k) below the threshold.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/tuning.hpp"

namespace facetry {

template <class Item, class Key>
void stable_sort_by_key(std::vector<Item>& items, Key key, const Interrupt& interrupt) {
    constexpr unsigned kDigits = 4;
    constexpr std::size_t kBuckets = std::size_t{1} << 16;
    if (items.empty()) return;
    if (items.size() < tuning().numbering.radix_sort_from) {
        std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return key(a) < key(b); });
        return;
    }
    std::uint64_t varying = 0;
    const std::uint64_t first = key(items.front());
    for (const Item& item : items) {
        varying |= key(item) ^ first;
        interrupt.tick();
    }
    std::vector<Item> scratch;
    std::vector<std::size_t> start;
    for (unsigned d = 0; d < kDigits; ++d) {
        const unsigned shift = 16 * d;
        if (((varying >> shift) & (kBuckets - 1)) == 0) continue;  // every key has this digit
        if (scratch.empty()) {
            scratch.resize(items.size());
            start.resize(kBuckets + 1);
        }
        std::fill(start.begin(), start.end(), 0);
        for (const Item& item : items) ++start[((key(item) >> shift) & (kBuckets - 1)) + 1];
        for (std::size_t b = 1; b <= kBuckets; ++b) start[b] += start[b - 1];
        for (const Item& item : items) {
            scratch[start[(key(item) >> shift) & (kBuckets - 1)]++] = item;
            interrupt.tick();
        }
        items.swap(scratch);
    }
}

}  // namespace facetry
