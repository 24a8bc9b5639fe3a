#include "lib/overlap_pairwise.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <span>

#include "lib/bit_rows.hpp"
#include "lib/ids.hpp"
#include "lib/overlap_containers.hpp"
#include "lib/overlap_pair_levels.hpp"
#include "lib/overlap_postings.hpp"
#include "lib/overlap_prefetch.hpp"
#include "lib/scratch_pool.hpp"
#include "lib/work_blocks.hpp"
#include "lib/worker_threads.hpp"

namespace facetry {
namespace {

constexpr std::size_t kLowest = 2;        // the walk's levels: pairs sharing >= 3 vertices
constexpr std::uint32_t kPopular = 64;    // the most frequent vertices, kept as exact bits
constexpr std::uint32_t kTickEvery = 64;  // list steps per interrupt tick
constexpr std::uint32_t kPrefetchAhead = 8;  // pairs
constexpr std::uint32_t kListsAhead = 8;     // sets
constexpr std::uint32_t kCountsAhead = 3;    // sets
constexpr std::uint32_t kCountsPerList = 8;  // the first counters of a list asked for ahead

// A pair sharing three or more vertices has its first two common vertices before its last common
// one, so before the last vertex of each set: it shares at least two vertices of the sets' prefixes
// (all but the last vertex). The walk counts those, and only the pairs reaching two are looked at:
// s ∩ t = (prefix(s) ∩ prefix(t)) + (s ∩ {last(t)}) + ({last(s)} ∩ prefix(t)), disjointly. The last
// term asks whether s's most frequent vertex is in t's prefix: tested exactly against `popular`
// (prefix(t) among the kPopular most frequent vertices) or, for the others, against a 64-bit Bloom
// summary, and a binary search in t's prefix when that passes.
struct Summary {
    std::uint32_t last;     // t's most frequent vertex
    std::uint64_t popular;  // bit v - popular_base for each prefix vertex v >= popular_base
    std::uint64_t bloom;    // of the other prefix vertices
};

// The prefix postings of the sets the walk meets, and each set's Summary (one per set rather than
// per entry keeps them in cache). Sets lying inside a larger one are left out (overlap_containers).
struct PrefixIndex {
    PrefixPostings postings;
    std::vector<Summary> summaries;  // per set
    std::uint32_t popular_base = 0;
};

PrefixIndex index_prefixes(const SetFamily& family, std::uint32_t count, const std::vector<std::uint32_t>& container,
                           const Interrupt& interrupt) {
    PrefixIndex index{index_prefixes(family, {.count = count, .container = &container, .rests = false, .positions = true}, interrupt),
                      {}, 0};
    index.popular_base = family.vertex_count > kPopular ? family.vertex_count - kPopular : 0;
    index.summaries.resize(count);
    for (std::uint32_t t = 0; t < count; ++t) {
        if (container[t] != kNoId) continue;
        Summary summary{family.set(t).back(), 0, 0};
        for (const std::uint32_t v : family.prefix(t, 1)) {
            if (v >= index.popular_base) {
                summary.popular |= std::uint64_t{1} << (v - index.popular_base);
            } else {
                summary.bloom |= bloom_bit(v);
            }
        }
        index.summaries[t] = summary;
    }
    return index;
}

// The walk's counters and marks, one per thread walking.
struct WalkScratch {
    std::vector<std::uint64_t> meetings;    // per later set: (s + 1) << 32 | shared prefix vertices
    std::vector<std::uint32_t> touched;     // the sets sharing two prefix vertices with s
    std::vector<std::uint64_t> in_current;  // bit per vertex of the current set
};

WalkScratch walk_scratch(const SetFamily& family) {
    return {std::vector<std::uint64_t>(family.at_least[kLowest], 0), std::vector<std::uint32_t>(family.at_least[kLowest]),
            std::vector<std::uint64_t>(words_for(family.vertex_count), 0)};
}

// A pair found by the walk: s and the later set t share `shared` >= 3 vertices.
struct FoundPair {
    std::uint32_t s;
    std::uint32_t t;
    std::uint32_t shared;
};

// Each set s in ascending id order against the sets after it, handing every pair sharing three or
// more vertices to `found` as it is met.
class PairWalk {
public:
    PairWalk(const SetFamily& family, const PrefixIndex& index, WalkScratch& scratch, const Interrupt& interrupt)
        : family_(family), interrupt_(interrupt), index_(index), meetings_(scratch.meetings),
          touched_(scratch.touched), in_current_(scratch.in_current) {}

    // The sets first .. last - 1 that lie inside no other set, each against the sets after it.
    template <class Found>
    void walk(std::uint32_t first, std::uint32_t last, const std::vector<std::uint32_t>& container, Found&& found) {
        for (std::uint32_t s = first; s < last; ++s) {
            look_ahead(s);
            if (container[s] == kNoId) join_from(s, found);
        }
    }

    template <class Found>
    void join_from(std::uint32_t s, Found&& found) {
        const auto vertices = family_.set(s);
        for (const std::uint32_t v : vertices) set_bit(in_current_.data(), v);
        const std::uint32_t touched = count_prefix_overlaps(s);
        const std::uint32_t last = vertices.back();
        const bool popular = last >= index_.popular_base;
        const std::uint64_t last_bit = popular ? std::uint64_t{1} << (last - index_.popular_base) : bloom_bit(last);
        for (std::uint32_t k = 0; k < touched; ++k) {
            const std::uint32_t t = touched_[k];
            // The Summaries are read in meeting order, scattered: ask for one a few pairs ahead.
            if (k + kPrefetchAhead < touched) prefetch(&index_.summaries[touched_[k + kPrefetchAhead]]);
            const Summary& other = index_.summaries[t];
            std::uint32_t shared = static_cast<std::uint32_t>(meetings_[t]) + static_cast<std::uint32_t>(in_current(other.last));
            if (popular) {
                shared += static_cast<std::uint32_t>((other.popular & last_bit) != 0);
            } else if ((other.bloom & last_bit) != 0 && last < other.last) {
                const auto prefix = family_.prefix(t, 1);
                shared += std::binary_search(prefix.begin(), prefix.end(), last) ? 1u : 0u;
            }
            if (shared > kLowest) found(s, t, shared);
            if (k % kTickEvery == 0) interrupt_.tick();
        }
        for (const std::uint32_t v : vertices) clear_word_of(in_current_.data(), v);
    }

    // Per prefix vertex v, the walk starts at s's entry in v's list and reads up to the list's end: two
    // scattered reads per incidence, which miss every cache once the postings outgrow it (the steps
    // along a list are sequential). Both addresses follow from the set's own incidences without a
    // dependent load, so those of the set kListsAhead ids on are asked for while s walks.
    // Then, kCountsAhead ids on, once those lists have arrived, the counters of their first sets.
    void look_ahead(std::uint32_t s) const {
        const std::uint32_t count = family_.at_least[kLowest];
        const PrefixPostings& postings = index_.postings;
        if (s + kListsAhead < count) {
            const std::uint32_t first = family_.offsets[s + kListsAhead];
            const auto prefix = family_.prefix(s + kListsAhead, 1);
            for (std::uint32_t i = 0; i < prefix.size(); ++i) {
                const std::uint32_t at = postings.positions[first + i];
                if (at == kNoId) break;  // a set inside another: not listed
                prefetch(&postings.sets[at]);
                prefetch(&postings.offsets[prefix[i] + 1]);
            }
        }
        if (s + kCountsAhead < count) {
            const std::uint32_t first = family_.offsets[s + kCountsAhead];
            const auto prefix = family_.prefix(s + kCountsAhead, 1);
            for (std::uint32_t i = 0; i < prefix.size(); ++i) {
                const std::uint32_t at = postings.positions[first + i];
                if (at == kNoId) break;
                const std::uint32_t end = std::min(postings.offsets[prefix[i] + 1], at + 1 + kCountsPerList);
                for (std::uint32_t k = at + 1; k < end; ++k) prefetch(&meetings_[postings.sets[k]]);
            }
        }
    }

private:
    bool in_current(std::uint32_t v) const { return test_bit(in_current_.data(), v); }

    // Counts, for each later set t meeting s in a prefix vertex, the shared prefix vertices, and
    // lists each t that reaches two in touched_; returns how many. A count is s + 1 in its high
    // half while it belongs to s, so nothing is reset between sets.
    std::uint32_t count_prefix_overlaps(std::uint32_t s) {
        std::uint64_t* const meetings = meetings_.data();
        std::uint32_t* const touched = touched_.data();
        const std::uint32_t* const sets = index_.postings.sets.data();
        const std::uint64_t mine = std::uint64_t{s + 1} << 32;
        std::uint32_t found = 0;
        const auto prefix = family_.prefix(s, 1);
        for (std::uint32_t i = 0; i < prefix.size(); ++i) {
            // The lists are ascending, so the later sets holding v are the rest of v's list after s.
            const std::uint32_t at = index_.postings.positions[family_.offsets[s] + i];
            const std::uint32_t end = index_.postings.offsets[prefix[i] + 1];
            for (std::uint32_t k = at + 1; k < end; ++k) {
                const std::uint32_t t = sets[k];
                const std::uint64_t m = meetings[t];
                const std::uint64_t next = (m & ~std::uint64_t{0xffffffff}) == mine ? m + 1 : mine + 1;
                meetings[t] = next;
                touched[found] = t;  // kept only when the count reaches two: no branch to mispredict
                found += static_cast<std::uint32_t>(static_cast<std::uint32_t>(next) == 2);
                if ((k - at) % kTickEvery == 0) interrupt_.tick();
            }
        }
        return found;
    }

    const SetFamily& family_;
    const Interrupt& interrupt_;
    const PrefixIndex& index_;
    std::vector<std::uint64_t>& meetings_;
    std::vector<std::uint32_t>& touched_;
    std::vector<std::uint64_t>& in_current_;
};

// The walk's steps from set s: the rest of each of its prefix vertices' lists after s.
std::uint64_t walk_steps_from(const SetFamily& family, const PrefixPostings& postings, std::uint32_t s) {
    std::uint64_t steps = 0;
    const auto prefix = family.prefix(s, 1);
    for (std::uint32_t i = 0; i < prefix.size(); ++i) {
        const std::uint32_t at = postings.positions[family.offsets[s] + i];
        if (at == kNoId) break;  // a set inside another: not listed
        steps += postings.offsets[prefix[i] + 1] - at - 1;
    }
    return steps;
}

}  // namespace

// Every pair sharing c >= 3 vertices is met once and applied at levels c - 1 down to 2. Its two rarest
// shared vertices come before the last vertex of both sets, so the sets are indexed under all but
// their last vertex (their prefix), and each set s walks the lists of its own prefix, counting for
// each later set met the prefix vertices shared (ScanCount). Only the sets that reach two shared
// prefix vertices are looked at, which spares the pairs meeting in one vertex alone, most of those
// met; the rest of the overlap comes from the set's Summary.
// On several threads the sets are cut into blocks of about equal steps; each block walks on a worker
// with scratch of its own and lists its pairs, and the pairs are applied block after block, in the
// order one walk over all the sets applies them, so the levels come out the same at any thread count.
void link_pairs_by_shared_count(const SetFamily& sets, std::vector<Dsu>& levels, const Interrupt& interrupt,
                                const std::vector<std::uint32_t>& container) {
    if (levels.size() <= kLowest) return;
    const std::uint32_t count = sets.at_least[kLowest];
    const PrefixIndex index = index_prefixes(sets, count, container, interrupt);
    const WorkBlocks blocks = work_blocks(count, [&](std::uint32_t s) { return 1 + walk_steps_from(sets, index.postings, s); });
    if (blocks.count() == 1) {
        WalkScratch scratch = walk_scratch(sets);
        PairWalk(sets, index, scratch, interrupt).walk(0, count, container, [&](std::uint32_t s, std::uint32_t t, std::uint32_t shared) {
            join_pair_at_levels(levels, s, t, shared);
        });
    } else {
        ScratchPool<WalkScratch> pool([&] { return walk_scratch(sets); });
        std::vector<std::vector<FoundPair>> found(blocks.count());
        run_blocks(blocks.count(), blocks.threads, interrupt, [&](std::size_t b, const Interrupt& block_interrupt) {
            const auto scratch = pool.take();
            std::vector<FoundPair>& pairs = found[b];
            PairWalk(sets, index, *scratch, block_interrupt)
                .walk(blocks.starts[b], blocks.starts[b + 1], container, [&](std::uint32_t s, std::uint32_t t, std::uint32_t shared) {
                    pairs.push_back({s, t, shared});
                });
        });
        for (std::vector<FoundPair>& pairs : found) {
            for (const FoundPair& pair : pairs) join_pair_at_levels(levels, pair.s, pair.t, pair.shared);
            interrupt.tick();
            std::vector<FoundPair>().swap(pairs);
        }
    }
    join_contained_sets(sets, container, levels);
}

std::uint64_t pairs_met_by_prefixes(const SetFamily& family, const Interrupt& interrupt) {
    std::vector<std::uint64_t> holders(family.vertex_count, 0);
    const std::uint32_t count = family.at_least.size() > kLowest ? family.at_least[kLowest] : 0;
    for (std::uint32_t s = 0; s < count; ++s) {
        for (const std::uint32_t v : family.prefix(s, 1)) ++holders[v];
        interrupt.tick();
    }
    std::uint64_t pairs = 0;
    for (const std::uint64_t h : holders) pairs += h * (h - (h > 0 ? 1 : 0)) / 2;
    return pairs;
}

}  // namespace facetry
