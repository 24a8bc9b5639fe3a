#include "lib/overlap_bit_counts.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <span>

#include "lib/bit_rows.hpp"
#include "lib/ids.hpp"
#include "lib/overlap_containers.hpp"
#include "lib/tuning.hpp"

namespace facetry {
namespace {

constexpr std::size_t kLowest = 2;  // the route's levels: pairs sharing >= 3 vertices
// Words added as one: the portable build splits them into the machine's own vector (or scalar) words,
// the AVX2 kernel takes them in one register.
constexpr std::uint32_t kLanes = 4;
using Lanes = std::uint64_t __attribute__((vector_size(8 * kLanes)));
// The words of one row: 1024 sets to a block. The counts of one part of a row (kLanes words) stay in
// registers and a block's rows in L2; longer rows would cut the row lookups further but miss L1.
constexpr std::uint32_t kBlock = 16;
constexpr std::uint32_t kParts = kBlock / kLanes;
constexpr std::uint32_t kBlockSets = 64 * kBlock;
// Levels 2 .. 6 keep a tracked class: the levels of the counts 3 .. 7 that the digits tell exactly.
constexpr std::uint32_t kTrackedLevels = 7;

[[gnu::always_inline]] inline bool any(const Lanes& words) {
    std::uint64_t all = 0;
    for (std::uint32_t l = 0; l < kLanes; ++l) all |= words[l];
    return all != 0;
}

struct alignas(64) Row {
    Lanes part[kParts];
};

// The counts of 64 · kLanes sets, bit-sliced: bit i of word l of one, two, four holds the binary digits
// of the count of set 64 l + i; many marks the counts past seven, whose digits wrap.
struct Digits {
    Lanes one = {}, two = {}, four = {}, many = {};
};

// Adds up part p of the rows present[0 .. n) into d. Three rows at a time go through a carry-save
// adder (their sum as a digit of weight 1 and one of weight 2): 15 word operations per three rows
// against 21 for adding them one by one.
[[gnu::always_inline]] inline void add_rows(const Row* rows, const std::uint32_t* present, std::size_t n, std::uint32_t p,
                                            Digits& d) {
    std::size_t k = 0;
    for (; k + 3 <= n; k += 3) {
        const Lanes& x = rows[present[k]].part[p];
        const Lanes& y = rows[present[k + 1]].part[p];
        const Lanes& z = rows[present[k + 2]].part[p];
        const Lanes xy = x ^ y;
        const Lanes low = xy ^ z;
        const Lanes high = (x & y) | (xy & z);
        const Lanes carry_one = d.one & low;
        d.one ^= low;
        const Lanes two_high = d.two ^ high;
        const Lanes carry_two = (d.two & high) | (two_high & carry_one);
        d.two = two_high ^ carry_one;
        d.many |= d.four & carry_two;
        d.four ^= carry_two;
    }
    for (; k < n; ++k) {
        const Lanes& x = rows[present[k]].part[p];
        const Lanes carry_one = d.one & x;
        d.one ^= x;
        const Lanes carry_two = d.two & carry_one;
        d.two ^= carry_one;
        d.many |= d.four & carry_two;
        d.four ^= carry_two;
    }
}

std::uint32_t block_count(const SetFamily& family) {
    const std::uint32_t count = family.at_least.size() > kLowest ? family.at_least[kLowest] : 0;
    return (count + kBlockSets - 1) / kBlockSets;
}

// The sets of >= 3 vertices (not inside a larger one) as bit rows, block by block: bit t of vertex
// v's row in block t / kBlockSets for each such set t holding v. Only the non-zero rows are stored,
// in the order they are met; row_of gives each (block, vertex) its row, or kNoId for a zero one.
struct BlockRows {
    std::uint32_t vertex_count = 0;
    std::vector<std::uint32_t> row_of;  // block · vertex_count + v
    std::vector<Row> rows;
};

BlockRows block_rows(const SetFamily& family, const std::vector<std::uint32_t>& container, const Interrupt& interrupt) {
    BlockRows rows;
    rows.vertex_count = family.vertex_count;
    rows.row_of.assign(std::size_t{block_count(family)} * family.vertex_count, kNoId);
    const std::uint32_t count = family.at_least.size() > kLowest ? family.at_least[kLowest] : 0;
    for (std::uint32_t t = 0; t < count; ++t) {
        if (container[t] != kNoId) continue;
        const std::size_t base = std::size_t{t / kBlockSets} * family.vertex_count;
        const std::uint32_t word = t % kBlockSets / 64;
        for (const std::uint32_t v : family.set(t)) {
            std::uint32_t& row = rows.row_of[base + v];
            if (row == kNoId) {
                row = static_cast<std::uint32_t>(rows.rows.size());
                rows.rows.push_back(Row{});
            }
            rows.rows[row].part[word / kLanes][word % kLanes] |= std::uint64_t{1} << (t % 64);
        }
        interrupt.tick();
    }
    return rows;
}

// The walk of one block: every set s before the block's end against the block's sets after s.
class BlockWalk {
public:
    BlockWalk(const SetFamily& family, const BlockRows& rows, std::vector<Dsu>& levels, const Interrupt& interrupt,
              const std::vector<std::uint32_t>& container)
        : family_(family), rows_(rows), levels_(levels), interrupt_(interrupt), container_(container),
          top_level_(static_cast<std::uint32_t>(levels.size() - 1)), present_(largest_set(family)),
          in_current_(words_for(family.vertex_count), 0) {
        for (const Dsu& level : levels) parents_.push_back(level.parent.data());
        tracked_.resize(std::min<std::size_t>(levels.size(), kTrackedLevels));
        for (TrackedClass& tracked : tracked_) tracked.bits.assign(std::size_t{block_count(family)} * kBlock, 0);
    }

    // For each s, the rows of its vertices that are not zero in the block are added up, part by
    // part, into bit-sliced counts (Digits): a set t counted c >= 3 times shares c vertices with s.
    // The counts saturate past seven, since most pairs that count share few vertices; the few past
    // seven are counted again against s's vertex bits. Before any pair's finds, the tracked classes
    // drop the pairs joined already, kLanes words at a time.
    [[gnu::always_inline]] inline void walk(std::uint32_t b) {
        const std::uint32_t count = family_.at_least[kLowest];
        const std::uint32_t block_start = b * kBlockSets;
        const std::uint32_t block_end = std::min(count, block_start + kBlockSets);
        const std::uint32_t* const row_of = rows_.row_of.data() + std::size_t{b} * rows_.vertex_count;
        const Row* const rows = rows_.rows.data();
        std::uint32_t* const present = present_.data();
        for (std::uint32_t s = 0; s + 1 < block_end; ++s) {
            if (container_[s] != kNoId) continue;
            std::size_t n = 0;
            for (const std::uint32_t v : family_.set(s)) {
                const std::uint32_t row = row_of[v];
                present[n] = row;
                n += row != kNoId;
            }
            interrupt_.tick();
            if (n < kLowest + 1) continue;
            // In the block of s, only the sets after it.
            Lanes after_s[kParts];
            if (s >= block_start) {
                for (std::uint32_t w = 0; w < kBlock; ++w) {
                    const std::uint32_t first = block_start + w * 64;
                    after_s[w / kLanes][w % kLanes] = first > s ? ~std::uint64_t{0}
                                                    : s - first >= 63 ? 0 : ~std::uint64_t{0} << (s - first + 1);
                }
            }
            // The block's part of each tracked class that holds s (its sets are joined with s at that
            // level), or no sets. s stays in them while its pairs are joined: every union until the
            // next s has s on one side, and a class holding s is never replaced (join).
            const std::uint64_t* joined_at[kTrackedLevels];
            bool tracked = false;
            for (std::uint32_t q = 0; q < kTrackedLevels; ++q) {
                const bool holds_s = q < tracked_.size() && test_bit(tracked_[q].bits.data(), s);
                joined_at[q] = holds_s ? tracked_[q].bits.data() + std::size_t{b} * kBlock : kNoSets;
                tracked |= holds_s;
            }
            bool marked = false;  // s's vertices in in_current_, for count_again
            for (std::uint32_t p = 0; p < kParts; ++p) {
                Digits d;
                add_rows(rows, present, n, p, d);
                // At least three: four, or both one and two, or past seven.
                Lanes found = d.many | d.four | (d.one & d.two);
                if (tracked) {
                    // A pair sharing c = 3 .. 7 vertices is joined already when s and t are joined at
                    // level c - 1 or above: joined[q], the sets known joined with s at level q or
                    // above, picked for each set by its count's digits.
                    Lanes joined[kTrackedLevels], above = {};
                    for (std::uint32_t q = kTrackedLevels; q-- > kLowest;) {
                        Lanes members;
                        std::memcpy(&members, joined_at[q] + p * kLanes, sizeof members);
                        above |= members;
                        joined[q] = above;
                    }
                    // Each choice by one digit d between x (d set) and y: y ^ ((x ^ y) & d).
                    const Lanes& o = d.one;
                    const Lanes six_seven = joined[5] ^ ((joined[6] ^ joined[5]) & o);
                    const Lanes four_five = joined[3] ^ ((joined[4] ^ joined[3]) & o);
                    const Lanes four_up = four_five ^ ((six_seven ^ four_five) & d.two);
                    const Lanes by_count = joined[2] ^ ((four_up ^ joined[2]) & d.four);
                    found &= ~(by_count & ~d.many);
                }
                if (s >= block_start) found &= after_s[p];
                if (!any(found)) continue;
                for (std::uint32_t l = 0; l < kLanes; ++l) {
                    std::uint64_t word = found[l];
                    const std::uint32_t first = block_start + (p * kLanes + l) * 64;
                    while (word != 0) {
                        const auto bit = static_cast<std::uint32_t>(std::countr_zero(word));
                        word &= word - 1;
                        const std::uint32_t shared = ((d.many[l] >> bit) & 1u) != 0
                            ? count_again(s, first + bit, marked)
                            : static_cast<std::uint32_t>(((d.one[l] >> bit) & 1u) + ((d.two[l] >> bit) & 1u) * 2 +
                                                         ((d.four[l] >> bit) & 1u) * 4);
                        const std::uint32_t t = first + bit;
                        // Most pairs met are joined already: one parent in common at the highest
                        // level the pair reaches shows it, without the finds.
                        const std::uint32_t* const parent = parents_[std::min(shared - 1, top_level_)];
                        if (parent[s] != parent[t]) join(s, t, shared);
                        interrupt_.tick();
                    }
                }
            }
            if (marked) {
                for (const std::uint32_t v : family_.set(s)) clear_word_of(in_current_.data(), v);
            }
        }
    }

private:
    // One class of a level as bits over the ids, kept exact through every union. No other class is
    // more than twice as large: so it is replaced O(log n) times at most, each in O(n / 64 + its size).
    struct TrackedClass {
        std::vector<std::uint64_t> bits;
        std::uint32_t size = 0;
    };

    // join_pair_at_levels, with the tracked classes kept: a union with the tracked class adds the
    // other class's members (O(its size)); a union of two others that makes a class more than twice
    // as large as the tracked one takes it instead.
    void join(std::uint32_t s, std::uint32_t t, std::uint32_t shared) {
        for (std::uint32_t q = std::min(shared - 1, top_level_); q >= kLowest; --q) {
            Dsu& level = levels_[q];
            if (level.parent[s] == level.parent[t]) break;
            if (q >= tracked_.size()) {
                if (!level.unite(s, t)) break;
                continue;
            }
            const std::uint32_t root_s = level.find(s), root_t = level.find(t);
            if (root_s == root_t) break;
            TrackedClass& tracked = tracked_[q];
            const bool has_s = test_bit(tracked.bits.data(), root_s), has_t = test_bit(tracked.bits.data(), root_t);
            if (has_s != has_t) {
                const std::uint32_t joining = has_s ? root_t : root_s;
                level.for_each_member(joining, [&](std::uint32_t x) { set_bit(tracked.bits.data(), x); });
                tracked.size += level.size[joining];
            }
            level.unite(root_s, root_t);
            const std::uint32_t root = level.find(root_s);
            if (!has_s && !has_t && level.size[root] > 2 * std::uint64_t{tracked.size}) {
                std::fill(tracked.bits.begin(), tracked.bits.end(), 0);
                level.for_each_member(root, [&](std::uint32_t x) { set_bit(tracked.bits.data(), x); });
                tracked.size = level.size[root];
            }
        }
    }

    static std::size_t largest_set(const SetFamily& family) {
        std::size_t largest = 0;
        for (std::uint32_t s = 0; s < family.count(); ++s) largest = std::max<std::size_t>(largest, family.size_of(s));
        return largest;
    }

    // |s ∩ t|, with s's vertices marked in in_current_ on the first call for s in a block.
    std::uint32_t count_again(std::uint32_t s, std::uint32_t t, bool& marked) {
        if (!marked) {
            for (const std::uint32_t v : family_.set(s)) set_bit(in_current_.data(), v);
            marked = true;
        }
        std::uint32_t shared = 0;
        for (const std::uint32_t v : family_.set(t)) shared += static_cast<std::uint32_t>(test_bit(in_current_.data(), v));
        return shared;
    }

    const SetFamily& family_;
    const BlockRows& rows_;
    std::vector<Dsu>& levels_;
    const Interrupt& interrupt_;
    const std::vector<std::uint32_t>& container_;
    const std::uint32_t top_level_;
    std::vector<const std::uint32_t*> parents_;  // levels_[q].parent, which the walk never resizes
    // By level, for the levels below kTrackedLevels that there are; those below 2 join nothing here
    // and their classes stay empty.
    std::vector<TrackedClass> tracked_;
    static constexpr std::uint64_t kNoSets[kBlock] = {};
    std::vector<std::uint32_t> present_;     // the rows of s's vertices that are not zero in the block
    std::vector<std::uint64_t> in_current_;  // s's vertices, for count_again
};

using BlockWalker = void (*)(BlockWalk&, std::uint32_t);

void walk_block(BlockWalk& walk, std::uint32_t b) { walk.walk(b); }

#if defined(__x86_64__) || defined(__i386__)
// The same walk with the four words of Lanes in one AVX2 register, for processors that have them;
// the portable build runs on baseline x86-64 (two SSE2 registers).
[[gnu::target("avx2")]] void walk_block_avx2(BlockWalk& walk, std::uint32_t b) { walk.walk(b); }
#endif

BlockWalker block_walker(const OverlapTuning& t) {
#if defined(__x86_64__) || defined(__i386__)
    if (t.wide_words.value_or(true) && __builtin_cpu_supports("avx2")) return walk_block_avx2;
#else
    static_cast<void>(t);
#endif
    return walk_block;
}

}  // namespace

// Adding up the rows of a set s's vertices gives, in bit t of each word, |s ∩ t| for 64 sets t a word.
// The walk goes block by block, every set s before the block's end against the block, so that the
// block's rows stay in cache (the vertex lists are read once per block, in order); a vertex whose row
// is zero in the block is passed over.
void link_by_bit_counts(const SetFamily& family, std::vector<Dsu>& levels, const Interrupt& interrupt,
                        const std::vector<std::uint32_t>& container) {
    if (levels.size() <= kLowest) return;
    const BlockRows rows = block_rows(family, container, interrupt);
    BlockWalk walk(family, rows, levels, interrupt, container);
    const BlockWalker walker = block_walker(tuning().overlap);
    for (std::uint32_t b = 0; b < block_count(family); ++b) walker(walk, b);
    join_contained_sets(family, container, levels);
}

std::uint64_t bit_count_words(const SetFamily& family) {
    const std::uint32_t count = family.at_least.size() > kLowest ? family.at_least[kLowest] : 0;
    const std::uint64_t words = std::uint64_t{block_count(family)} * kBlock;
    std::uint64_t total = 0;
    for (std::uint32_t s = 0; s < count; ++s) total += family.size_of(s) * (words - (s + 1) / kBlockSets * kBlock);
    return total;
}

std::uint64_t bit_count_memory_words(const SetFamily& family) {
    const std::uint64_t cells = std::uint64_t{family.vertex_count} * block_count(family);
    const std::uint32_t count = family.at_least.size() > kLowest ? family.at_least[kLowest] : 0;
    return std::min<std::uint64_t>(cells, family.offsets[count]) * kBlock + cells / 2;
}

}  // namespace facetry
