// Bit rows: sets of dense ids 0..n-1 as ceil(n / 64) machine words, bit i of word i / 64 standing for
// id i. Membership, insertion and removal cost O(1); intersection and counting one AND or popcount per
// 64 ids.
#pragma once

#include <cstddef>
#include <cstdint>

namespace facetry {

inline constexpr std::size_t words_for(std::size_t bits) { return (bits + 63) / 64; }

inline void set_bit(std::uint64_t* row, std::size_t i) { row[i / 64] |= std::uint64_t{1} << (i % 64); }
inline void clear_bit(std::uint64_t* row, std::size_t i) { row[i / 64] &= ~(std::uint64_t{1} << (i % 64)); }
inline bool test_bit(const std::uint64_t* row, std::size_t i) { return (row[i / 64] >> (i % 64) & 1u) != 0; }

// The word of `row` that holds bit i, cleared: resets a sparse row in the time of its members.
inline void clear_word_of(std::uint64_t* row, std::size_t i) { row[i / 64] = 0; }

// The bits 0..n % 64 - 1 of a row's last word, the ones in range: all of them when n fills the word.
inline constexpr std::uint64_t last_word_mask(std::size_t bits) {
    return bits % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (bits % 64)) - 1;
}

}  // namespace facetry
