#include "lib/overlap_low_levels.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "lib/huge_pages.hpp"
#include "lib/ids.hpp"
#include "lib/overlap_postings.hpp"
#include "lib/overlap_prefetch.hpp"

namespace facetry {
namespace {
constexpr std::uint32_t kShared = kNoId - 1;  // a vertex held by sets of two classes or more
constexpr std::uint32_t kPrefetchAhead = 32;    // postings

}  // namespace

// Sets sharing two vertices are 1-near. Each set takes the cheaper of two ways to meet its partners:
// - by its vertex pairs a < b: grouped by a, the sets holding a before their last vertex are joined
//   through any vertex after a that two of them hold (a square of the set's size);
// - by a walk over the prefix lists of its prefix vertices, which meets every set sharing two vertices
//   with it, since the rarest shared vertex is in both prefixes (the lists' total length).
// Small sets full of popular vertices take the first way, large sets the second, so neither hubs nor
// huge sets cost a square. A pair where either set walks is found by the walk.
void link_pairs_sharing_two_vertices(const SetFamily& family, Dsu& classes, const Interrupt& interrupt,
                                     const std::vector<std::uint32_t>& container) {
    const std::uint32_t count = family.at_least.size() > 1 ? family.at_least[1] : 0;
    const auto contained = [&](std::uint32_t s) { return s < container.size() && container[s] != kNoId; };
    // Two sets of different classes share only vertices held by two classes: a set holding fewer
    // than two such vertices has no partner left to join, whatever its size.
    std::vector<std::uint32_t> holder_root = huge_page_vector(family.vertex_count, kNoId);
    for (std::uint32_t s = 0; s < count; ++s) {
        if (contained(s)) classes.unite(container[s], s);
    }
    for (std::uint32_t s = 0; s < count; ++s) {
        if (contained(s)) continue;
        const std::uint32_t root = classes.find(s);
        for (const std::uint32_t v : family.set(s)) holder_root[v] = holder_root[v] == kNoId || holder_root[v] == root ? root : kShared;
        interrupt.tick();
    }
    std::vector<bool> joins(family.count(), false);
    for (std::uint32_t s = 0; s < count; ++s) {
        if (contained(s)) continue;
        std::uint32_t shared = 0;
        for (const std::uint32_t v : family.set(s)) shared += holder_root[v] == kShared ? 1u : 0u;
        joins[s] = shared >= 2;
    }
    const PrefixPostings postings = index_prefixes(family, {.count = family.count()}, interrupt);
    std::vector<bool> walks(family.count(), false);
    for (std::uint32_t s = 0; s < count; ++s) {
        if (!joins[s]) continue;
        const std::uint64_t size = family.size_of(s);
        std::uint64_t walk = 0;
        for (const std::uint32_t v : family.prefix(s, 1)) walk += postings.of(v).size();
        walks[s] = walk < size * (size - 1) / 2;
    }

    std::vector<std::uint32_t> seen_with = huge_page_vector(family.vertex_count, kNoId);
    std::vector<std::uint32_t> holder = huge_page_vector<std::uint32_t>(family.vertex_count);
    for (std::uint32_t a = 0; a < family.vertex_count; ++a) {
        for (std::uint32_t k = postings.offsets[a]; k < postings.offsets[a + 1]; ++k) {
            // The rests lie far apart in family.vertices: ask for a later one's (maybe under a later a)
            // while this one is read.
            if (k + kPrefetchAhead < postings.sets.size()) prefetch(&family.vertices[postings.rests[k + kPrefetchAhead].begin]);
            const std::uint32_t s = postings.sets[k];
            if (walks[s] || !joins[s]) continue;
            for (std::uint32_t at = postings.rests[k].begin; at < postings.rests[k].end; ++at) {
                const std::uint32_t b = family.vertices[at];
                if (seen_with[b] == a) {
                    classes.unite(holder[b], s);
                } else {
                    seen_with[b] = a;
                    holder[b] = s;
                }
                interrupt.tick();
            }
        }
    }

    std::vector<std::uint32_t> shared_prefix = huge_page_vector<std::uint32_t>(count, 0);
    std::vector<std::uint32_t> in_current = huge_page_vector(family.vertex_count, kNoId);
    std::vector<std::uint32_t> touched;
    for (std::uint32_t s = 0; s < count; ++s) {
        if (!walks[s]) continue;
        const auto vertices = family.set(s);
        for (const std::uint32_t v : vertices) in_current[v] = s;
        for (const std::uint32_t v : family.prefix(s, 1)) {
            for (const std::uint32_t t : postings.of(v)) {
                if (t != s && shared_prefix[t]++ == 0) touched.push_back(t);
                interrupt.tick();
            }
        }
        for (const std::uint32_t t : touched) {
            // s ∩ t = (prefix(s) ∩ prefix(t)) + (s ∩ {last(t)}) + ({last(s)} ∩ prefix(t)), disjointly.
            bool near = shared_prefix[t] >= 2;
            shared_prefix[t] = 0;
            if (!near) {
                const auto other = family.set(t);
                const auto other_prefix = family.prefix(t, 1);
                near = in_current[other.back()] == s ||
                       std::binary_search(other_prefix.begin(), other_prefix.end(), vertices.back());
            }
            if (near) classes.unite(s, t);
        }
        touched.clear();
    }
}

// Sets sharing any vertex are 0-near.
void link_shared_vertices(const SetFamily& family, Dsu& classes, const Interrupt& interrupt) {
    std::vector<std::uint32_t> first = huge_page_vector(family.vertex_count, kNoId);
    for (std::uint32_t s = 0; s < family.count(); ++s) {
        for (const std::uint32_t v : family.set(s)) {
            if (first[v] == kNoId) {
                first[v] = s;
            } else {
                classes.unite(first[v], s);
            }
            interrupt.tick();
        }
    }
}

}  // namespace facetry
