#include "lib/overlap_bit_counts.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <span>

#include "lib/bit_rows.hpp"
#include "lib/ids.hpp"
#include "lib/overlap_containers.hpp"
#include "lib/overlap_pair_levels.hpp"

namespace facetry {
namespace {

constexpr std::size_t kLowest = 2;     // the route's levels: pairs sharing >= 3 vertices
constexpr std::uint32_t kBlock = 8;    // words counted together, their counters held in registers

std::uint32_t row_words(const SetFamily& family) {
    const std::uint32_t count = family.at_least.size() > kLowest ? family.at_least[kLowest] : 0;
    return (count + 64 * kBlock - 1) / (64 * kBlock) * kBlock;
}

// The counts of 64 x kBlock sets, bit-sliced: bit i of one[j], two[j], four[j] are the binary digits
// of the count of set 64 j + i, and many[j] marks the counts past seven (whose digits wrap).
struct BlockCounts {
    std::uint64_t one[kBlock], two[kBlock], four[kBlock], many[kBlock];
};

// Adds up the rows of `vertices` in one block (each row kBlock words). Three rows at a time go
// through a carry-save adder (their sum as a digit of weight 1 and one of weight 2), which takes 15
// word operations per three rows against 21 for adding them one by one.
void count_shared(const std::uint64_t* block, std::span<const std::uint32_t> vertices, BlockCounts& counts) {
    std::uint64_t one[kBlock] = {}, two[kBlock] = {}, four[kBlock] = {}, many[kBlock] = {};
    std::size_t k = 0;
    for (; k + 3 <= vertices.size(); k += 3) {
        const std::uint64_t* const a = block + std::size_t{vertices[k]} * kBlock;
        const std::uint64_t* const b = block + std::size_t{vertices[k + 1]} * kBlock;
        const std::uint64_t* const c = block + std::size_t{vertices[k + 2]} * kBlock;
        for (std::uint32_t j = 0; j < kBlock; ++j) {
            const std::uint64_t ab = a[j] ^ b[j];
            const std::uint64_t low = ab ^ c[j];
            const std::uint64_t high = (a[j] & b[j]) | (ab & c[j]);
            const std::uint64_t carry_one = one[j] & low;
            one[j] ^= low;
            const std::uint64_t two_high = two[j] ^ high;
            const std::uint64_t carry_two = (two[j] & high) | (two_high & carry_one);
            two[j] = two_high ^ carry_one;
            many[j] |= four[j] & carry_two;
            four[j] ^= carry_two;
        }
    }
    for (; k < vertices.size(); ++k) {
        const std::uint64_t* const row = block + std::size_t{vertices[k]} * kBlock;
        for (std::uint32_t j = 0; j < kBlock; ++j) {
            const std::uint64_t carry_one = one[j] & row[j];
            one[j] ^= row[j];
            const std::uint64_t carry_two = two[j] & carry_one;
            two[j] ^= carry_one;
            many[j] |= four[j] & carry_two;
            four[j] ^= carry_two;
        }
    }
    for (std::uint32_t j = 0; j < kBlock; ++j) {
        counts.one[j] = one[j];
        counts.two[j] = two[j];
        counts.four[j] = four[j];
        counts.many[j] = many[j];
    }
}

}  // namespace

// Row v holds bit t for each set t of >= 3 vertices (not inside a larger one) holding v. For a set
// s, adding up the rows of its vertices gives, in bit t of each word, |s ∩ t|. The counts are
// bit-sliced (one word per binary digit of 64 counts: `one`, `two`, `four`) and saturate (`many`
// once a count passes seven), since most pairs that count share few vertices; the few that pass
// are counted again against s's vertex bits. The rows are cut in blocks of 64 x kBlock sets, each
// block's part of every row stored together, and the walk goes block by block, every set s before
// the block's end against the block: so the rows read stay in cache (the vertex lists are read
// once per block, in order).
void link_by_bit_counts(const SetFamily& family, std::vector<Dsu>& levels, const Interrupt& interrupt,
                        const std::vector<std::uint32_t>& container) {
    if (levels.size() <= kLowest) return;
    const std::uint32_t count = family.at_least[kLowest];
    const std::uint32_t words = row_words(family);
    const std::size_t block_size = std::size_t{family.vertex_count} * kBlock;  // words of one block
    std::vector<std::uint64_t> rows(block_size * (words / kBlock), 0);
    for (std::uint32_t t = 0; t < count; ++t) {
        if (container[t] != kNoId) continue;
        const std::size_t block = std::size_t{t / (64 * kBlock)} * block_size;
        for (const std::uint32_t v : family.set(t)) rows[block + std::size_t{v} * kBlock + t / 64 % kBlock] |= std::uint64_t{1} << (t % 64);
        interrupt.tick();
    }
    std::vector<std::uint64_t> in_current(words_for(family.vertex_count), 0);
    const auto count_again = [&](std::uint32_t s, std::uint32_t t) {
        for (const std::uint32_t v : family.set(s)) set_bit(in_current.data(), v);
        std::uint32_t shared = 0;
        for (const std::uint32_t v : family.set(t)) shared += static_cast<std::uint32_t>(test_bit(in_current.data(), v));
        for (const std::uint32_t v : family.set(s)) clear_word_of(in_current.data(), v);
        return shared;
    };
    for (std::uint32_t b = 0; b < words / kBlock; ++b) {
        const std::uint64_t* const block = rows.data() + b * block_size;
        const std::uint32_t block_start = b * 64 * kBlock;
        const std::uint32_t block_end = std::min(count, block_start + 64 * kBlock);
        for (std::uint32_t s = 0; s + 1 < block_end; ++s) {
            if (container[s] != kNoId) continue;
            BlockCounts counts;
            count_shared(block, family.set(s), counts);
            const std::uint64_t *one = counts.one, *two = counts.two, *four = counts.four, *many = counts.many;
            interrupt.tick();
            for (std::uint32_t j = 0; j < kBlock; ++j) {
                // At least three: four, or both one and two, or past seven.
                std::uint64_t found = many[j] | four[j] | (one[j] & two[j]);
                while (found != 0) {
                    const auto bit = static_cast<std::uint32_t>(std::countr_zero(found));
                    found &= found - 1;
                    const std::uint32_t t = block_start + j * 64 + bit;
                    if (t <= s) continue;
                    const std::uint32_t shared = ((many[j] >> bit) & 1u) != 0
                        ? count_again(s, t)
                        : static_cast<std::uint32_t>(((one[j] >> bit) & 1u) + ((two[j] >> bit) & 1u) * 2 + ((four[j] >> bit) & 1u) * 4);
                    join_pair_at_levels(levels, s, t, shared);
                    interrupt.tick();
                }
            }
        }
    }
    join_contained_sets(family, container, levels);
}

std::uint64_t bit_count_words(const SetFamily& family) {
    const std::uint32_t count = family.at_least.size() > kLowest ? family.at_least[kLowest] : 0;
    const std::uint64_t words = row_words(family);
    std::uint64_t total = 0;
    for (std::uint32_t s = 0; s < count; ++s) total += family.size_of(s) * (words - (s + 1) / 64 / kBlock * kBlock);
    return total;
}

std::uint64_t bit_count_memory_words(const SetFamily& family) { return std::uint64_t{family.vertex_count} * row_words(family); }

}  // namespace facetry
