#include "lib/overlap_bit_counts.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <span>

#include "lib/bit_rows.hpp"
#include "lib/ids.hpp"
#include "lib/overlap_containers.hpp"
#include "lib/overlap_pair_levels.hpp"
#include "lib/tuning.hpp"

namespace facetry {
namespace {

constexpr std::size_t kLowest = 2;  // the route's levels: pairs sharing >= 3 vertices
// Words added as one: the portable build splits them into the machine's own vector (or scalar) words,
// the AVX2 kernel takes them in one register.
constexpr std::uint32_t kLanes = 4;
using Lanes = std::uint64_t __attribute__((vector_size(8 * kLanes)));
// The words of one row: 512 sets to a block, a row one cache line, its counters in registers.
constexpr std::uint32_t kBlock = 8;
constexpr std::uint32_t kParts = kBlock / kLanes;
constexpr std::uint32_t kBlockSets = 64 * kBlock;

[[gnu::always_inline]] inline bool any(const Lanes& words) {
    std::uint64_t all = 0;
    for (std::uint32_t l = 0; l < kLanes; ++l) all |= words[l];
    return all != 0;
}

struct alignas(64) Row {
    Lanes part[kParts];
};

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
        tracked_.resize(tracked_level_count(levels));
        for (TrackedClass& tracked : tracked_) tracked.bits.assign(std::size_t{block_count(family)} * kBlock, 0);
    }

    // For each s, its vertices' non-zero rows in the block are added up in bit-sliced counters (bit
    // i of one, two, four: the binary digits of the count of the block's set 64 j + i in word j),
    // which saturate (`many` once a count passes seven): most pairs that count share few vertices,
    // and the few past seven are counted again against s's vertex bits. Three rows at a time go
    // through a carry-save adder (their sum as a digit of weight 1 and one of weight 2): 15 word
    // operations per three rows against 21 for adding them one by one.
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
            Lanes one[kParts] = {}, two[kParts] = {}, four[kParts] = {}, many[kParts] = {};
            std::size_t k = 0;
            for (; k + 3 <= n; k += 3) {
                const Row& x = rows[present[k]];
                const Row& y = rows[present[k + 1]];
                const Row& z = rows[present[k + 2]];
                for (std::uint32_t p = 0; p < kParts; ++p) {
                    const Lanes xy = x.part[p] ^ y.part[p];
                    const Lanes low = xy ^ z.part[p];
                    const Lanes high = (x.part[p] & y.part[p]) | (xy & z.part[p]);
                    const Lanes carry_one = one[p] & low;
                    one[p] ^= low;
                    const Lanes two_high = two[p] ^ high;
                    const Lanes carry_two = (two[p] & high) | (two_high & carry_one);
                    two[p] = two_high ^ carry_one;
                    many[p] |= four[p] & carry_two;
                    four[p] ^= carry_two;
                }
            }
            for (; k < n; ++k) {
                const Row& x = rows[present[k]];
                for (std::uint32_t p = 0; p < kParts; ++p) {
                    const Lanes carry_one = one[p] & x.part[p];
                    one[p] ^= x.part[p];
                    const Lanes carry_two = two[p] & carry_one;
                    two[p] ^= carry_one;
                    many[p] |= four[p] & carry_two;
                    four[p] ^= carry_two;
                }
            }
            // The levels at which s is in the tracked class: there the pairs whose count is exactly
            // that level's are joined already when the other set is in it too.
            // In the block of s, only the sets after it.
            Lanes after_s[kParts];
            if (s >= block_start) {
                for (std::uint32_t w = 0; w < kBlock; ++w) {
                    const std::uint32_t first = block_start + w * 64;
                    after_s[w / kLanes][w % kLanes] = first > s ? ~std::uint64_t{0}
                                                    : s - first >= 63 ? 0 : ~std::uint64_t{0} << (s - first + 1);
                }
            }
            std::uint32_t tracked_levels = 0;
            for (std::uint32_t q = kLowest; q < tracked_.size(); ++q) {
                tracked_levels |= static_cast<std::uint32_t>(test_bit(tracked_[q].bits.data(), s)) << q;
            }
            for (std::uint32_t p = 0; p < kParts; ++p) {
                // At least three: four, or both one and two, or past seven.
                Lanes found = many[p] | four[p] | (one[p] & two[p]);
                for (std::uint32_t levels = tracked_levels; levels != 0; levels &= levels - 1) {
                    const auto q = static_cast<std::uint32_t>(std::countr_zero(levels));
                    // Counts q + 1 in 3 .. 7: the digits of q + 1, and not past seven.
                    const std::uint32_t c = q + 1;
                    const Lanes exact = ((c & 1u) != 0 ? one[p] : ~one[p]) & ((c & 2u) != 0 ? two[p] : ~two[p]) &
                                        ((c & 4u) != 0 ? four[p] : ~four[p]) & ~many[p];
                    Lanes members;
                    std::memcpy(&members, tracked_[q].bits.data() + std::size_t{b} * kBlock + p * kLanes, sizeof members);
                    found &= ~(exact & members);
                }
                if (s >= block_start) found &= after_s[p];
                if (!any(found)) continue;
                for (std::uint32_t l = 0; l < kLanes; ++l) {
                    std::uint64_t word = found[l];
                    const std::uint32_t first = block_start + (p * kLanes + l) * 64;
                    while (word != 0) {
                        const auto bit = static_cast<std::uint32_t>(std::countr_zero(word));
                        word &= word - 1;
                        const std::uint32_t shared = ((many[p][l] >> bit) & 1u) != 0
                            ? count_again(s, first + bit)
                            : static_cast<std::uint32_t>(((one[p][l] >> bit) & 1u) + ((two[p][l] >> bit) & 1u) * 2 +
                                                         ((four[p][l] >> bit) & 1u) * 4);
                        const std::uint32_t t = first + bit;
                        // Most pairs met are joined already: one parent in common at the highest
                        // level the pair reaches shows it, without the finds.
                        const std::uint32_t* const parent = parents_[std::min(shared - 1, top_level_)];
                        if (parent[s] != parent[t]) join(s, t, shared);
                        interrupt_.tick();
                    }
                }
            }
        }
    }

private:
    // One class of a level as bits over the ids, kept whole through every union: the largest class
    // met so far, or one at least half as large, so that it is taken again O(log n) times at most.
    struct TrackedClass {
        std::vector<std::uint64_t> bits;
        std::uint32_t size = 0;
    };

    static std::size_t tracked_level_count(const std::vector<Dsu>& levels) {
        return std::min<std::size_t>(levels.size(), 7);  // levels 2 .. 6: the digits' exact counts 3 .. 7
    }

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

    std::uint32_t count_again(std::uint32_t s, std::uint32_t t) {
        for (const std::uint32_t v : family_.set(s)) set_bit(in_current_.data(), v);
        std::uint32_t shared = 0;
        for (const std::uint32_t v : family_.set(t)) shared += static_cast<std::uint32_t>(test_bit(in_current_.data(), v));
        for (const std::uint32_t v : family_.set(s)) clear_word_of(in_current_.data(), v);
        return shared;
    }

    const SetFamily& family_;
    const BlockRows& rows_;
    std::vector<Dsu>& levels_;
    const Interrupt& interrupt_;
    const std::vector<std::uint32_t>& container_;
    const std::uint32_t top_level_;
    std::vector<const std::uint32_t*> parents_;  // levels_[q].parent, which the walk never resizes
    std::vector<TrackedClass> tracked_;          // by level, for levels 2 .. 6 (fewer when there are fewer)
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
    return std::uint64_t{family.vertex_count} * block_count(family) * kBlock;
}

}  // namespace facetry
