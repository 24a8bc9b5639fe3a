#include "lib/overlap_pairwise.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>
#include <span>

#include "lib/internal_failure.hpp"

namespace facetry {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// A 64-bit Bloom summary of a few vertices: a clear bit proves absence.
std::uint64_t summary_bit(std::uint32_t vertex) {
    return std::uint64_t{1} << ((vertex * 0x9e3779b9u) >> 26);
}

}  // namespace

// The single-pass alternative for levels >= 2: every pair sharing c >= 3 vertices is met once and
// applied at levels c - 1 down to 2, in one union-find per level, until its ends are already joined
// (the partition of level q refines that of level q - 1). A pair sharing c >= 3 vertices has its
// rarest shared vertex before the last two of both sets, so the sets are indexed under those
// vertices (their prefix) only. Each entry carries what the exact count needs of its set, which
// keeps the walk to one scattered access per step. Cost: the pairs met, sum over vertices of the
// squared prefix-list lengths, which `pairs_met_by_prefixes` computes in O(I).
void link_shared_faces(const SetFamily& sets, std::vector<Dsu>& levels, const Interrupt& interrupt) {
    if (levels.size() <= 2) return;
    constexpr std::size_t kTail = 2;
    struct Entry {
        std::uint32_t set;
        std::uint32_t tail[kTail];  // the set's two most frequent vertices
        std::uint64_t summary;      // of the set's prefix
    };
    const std::uint32_t count = sets.at_least[kTail];
    std::vector<std::uint32_t> offsets(std::size_t{sets.vertex_count} + 1, 0);
    for (std::uint32_t t = 0; t < count; ++t) {
        for (const std::uint32_t v : sets.prefix(t, kTail)) ++offsets[v + 1];
    }
    std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
    std::vector<Entry> entries(offsets.back());
    {
        std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (std::uint32_t t = 0; t < count; ++t) {
            const auto vertices = sets.set(t);
            Entry entry{t, {vertices[vertices.size() - 2], vertices.back()}, 0};
            for (const std::uint32_t v : sets.prefix(t, kTail)) entry.summary |= summary_bit(v);
            for (const std::uint32_t v : sets.prefix(t, kTail)) entries[fill[v]++] = entry;
        }
    }

    std::vector<std::uint32_t> shared_prefix(count, 0);  // prefix vertices of t in the current set's prefix
    std::vector<std::uint32_t> in_current(sets.vertex_count, kNone);
    // cursor[v] is the position of the current set in v's list: sets are visited in ascending id
    // order, so the later sets sharing v are exactly the rest of the list.
    std::vector<std::uint32_t> cursor(offsets.begin(), offsets.end() - 1);
    std::vector<const Entry*> touched;
    for (std::uint32_t s = 0; s < count; ++s) {
        const auto vertices = sets.set(s);
        for (const std::uint32_t v : vertices) in_current[v] = s;
        for (const std::uint32_t v : sets.prefix(s, kTail)) {
            const std::uint32_t at = cursor[v]++;
            ensure(entries[at].set == s, "prefix list out of step with the set order");
            for (std::uint32_t k = at + 1; k < offsets[v + 1]; ++k) {
                if (shared_prefix[entries[k].set]++ == 0) touched.push_back(&entries[k]);
                interrupt.tick();
            }
        }
        for (const Entry* entry : touched) {
            const std::uint32_t t = entry->set;
            // s ∩ t = (prefix(s) ∩ prefix(t)) + (s ∩ tail(t)) + (tail(s) ∩ prefix(t)), disjointly.
            std::uint32_t shared = shared_prefix[t];
            shared_prefix[t] = 0;
            for (const std::uint32_t u : entry->tail) shared += in_current[u] == s ? 1u : 0u;
            for (const std::uint32_t u : vertices.last(kTail)) {
                if (u == entry->tail[0] || u == entry->tail[1] || (entry->summary & summary_bit(u)) == 0) continue;
                const auto other = sets.prefix(t, kTail);
                shared += std::binary_search(other.begin(), other.end(), u) ? 1u : 0u;
            }
            for (auto q = static_cast<std::uint32_t>(std::min<std::size_t>(shared - 1, levels.size() - 1)); q >= 2; --q) {
                interrupt.tick();
                if (!levels[q].unite(s, t)) break;
            }
        }
        touched.clear();
    }
}

std::uint64_t pairs_met_by_prefixes(const SetFamily& family) {
    std::vector<std::uint64_t> holders(family.vertex_count, 0);
    const std::uint32_t count = family.at_least.size() > 2 ? family.at_least[2] : 0;
    for (std::uint32_t s = 0; s < count; ++s) {
        for (const std::uint32_t v : family.prefix(s, 2)) ++holders[v];
    }
    std::uint64_t pairs = 0;
    for (const std::uint64_t h : holders) pairs += h * (h - (h > 0 ? 1 : 0)) / 2;
    return pairs;
}

}  // namespace facetry
