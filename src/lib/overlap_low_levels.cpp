#include "lib/overlap_low_levels.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "lib/huge_pages.hpp"
#include "lib/ids.hpp"
#include "lib/overlap_postings.hpp"
#include "lib/overlap_prefetch.hpp"
#include "lib/scratch_pool.hpp"
#include "lib/work_blocks.hpp"
#include "lib/worker_threads.hpp"

namespace facetry {
namespace {
constexpr std::uint32_t kShared = kNoId - 1;  // a vertex held by sets of two classes or more
constexpr std::uint32_t kPrefetchAhead = 32;    // postings

// What the level-1 joins read: the family, its prefix postings and each set's choice.
struct LevelOneInput {
    const SetFamily& family;
    const PrefixPostings& postings;
    const std::vector<bool>& joins;  // the set holds two vertices that sets of another class hold
    const std::vector<bool>& walks;  // the set walks the prefix lists rather than its vertex pairs
};

// The marks of the grouping by first vertex, per vertex.
struct GroupingScratch {
    std::vector<std::uint32_t> seen_with;
    std::vector<std::uint32_t> holder;
};

// The counters and marks of the prefix walk.
struct WalkScratch {
    std::vector<std::uint32_t> shared_prefix;  // per set
    std::vector<std::uint32_t> in_current;     // per vertex
    std::vector<std::uint32_t> touched;
};

GroupingScratch grouping_scratch(const SetFamily& family) {
    return {huge_page_vector(family.vertex_count, kNoId), huge_page_vector<std::uint32_t>(family.vertex_count)};
}

WalkScratch walk_scratch(const SetFamily& family, std::uint32_t count) {
    return {huge_page_vector<std::uint32_t>(count, 0), huge_page_vector(family.vertex_count, kNoId), {}};
}

// The sets that do not walk, grouped by each of their prefix vertices a in first .. last - 1: two
// holding a and a later vertex b are joined, unite(holder of b, s).
template <class Unite>
void join_by_vertex_pairs(const LevelOneInput& in, std::uint32_t first, std::uint32_t last, GroupingScratch& scratch,
                          const Interrupt& interrupt, Unite&& unite) {
    const SetFamily& family = in.family;
    const PrefixPostings& postings = in.postings;
    const std::vector<bool>& walks = in.walks;
    const std::vector<bool>& joins = in.joins;
    std::vector<std::uint32_t>& seen_with = scratch.seen_with;
    std::vector<std::uint32_t>& holder = scratch.holder;
    for (std::uint32_t a = first; a < last; ++a) {
        for (std::uint32_t k = postings.offsets[a]; k < postings.offsets[a + 1]; ++k) {
            // The rests lie far apart in family.vertices: ask for a later one's (maybe under a later a)
            // while this one is read.
            if (k + kPrefetchAhead < postings.sets.size()) prefetch(&family.vertices[postings.rests[k + kPrefetchAhead].begin]);
            const std::uint32_t s = postings.sets[k];
            if (walks[s] || !joins[s]) continue;
            for (std::uint32_t at = postings.rests[k].begin; at < postings.rests[k].end; ++at) {
                const std::uint32_t b = family.vertices[at];
                if (seen_with[b] == a) {
                    unite(holder[b], s);
                } else {
                    seen_with[b] = a;
                    holder[b] = s;
                }
                interrupt.tick();
            }
        }
    }
}

// The walking sets among first .. last - 1, each over the prefix lists of its prefix vertices:
// unite(s, t) for every t sharing two vertices with it.
template <class Unite>
void join_by_prefix_walks(const LevelOneInput& in, std::uint32_t first, std::uint32_t last, WalkScratch& scratch,
                          const Interrupt& interrupt, Unite&& unite) {
    const SetFamily& family = in.family;
    const PrefixPostings& postings = in.postings;
    const std::vector<bool>& walks = in.walks;
    std::vector<std::uint32_t>& shared_prefix = scratch.shared_prefix;
    std::vector<std::uint32_t>& in_current = scratch.in_current;
    std::vector<std::uint32_t>& touched = scratch.touched;
    for (std::uint32_t s = first; s < last; ++s) {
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
            if (near) unite(s, t);
        }
        touched.clear();
    }
}

// A union found by a block, applied later in block order.
struct FoundPair {
    std::uint32_t a;
    std::uint32_t b;
};

}  // namespace

// Sets sharing two vertices are 1-near. Each set takes the cheaper of two ways to meet its partners:
// - by its vertex pairs a < b: grouped by a, the sets holding a before their last vertex are joined
//   through any vertex after a that two of them hold (a square of the set's size);
// - by a walk over the prefix lists of its prefix vertices, which meets every set sharing two vertices
//   with it, since the rarest shared vertex is in both prefixes (the lists' total length).
// Small sets full of popular vertices take the first way, large sets the second, so neither hubs nor
// huge sets cost a square. A pair where either set walks is found by the walk.
// On several threads the first vertices of the grouping, then the walking sets, are cut into blocks
// of about equal work; each block runs on a worker with scratch of its own and lists the unions it
// finds, leaving out the pairs already in one class before level 1 (classes only grow, so those
// unions change nothing), and the lists are applied in block order, which is the order of the one
// thread's unions: the classes come out the same at any thread count.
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
    std::vector<std::uint32_t>().swap(holder_root);
    const PrefixPostings postings = index_prefixes(family, {.count = family.count()}, interrupt);
    std::vector<bool> walks(family.count(), false);
    for (std::uint32_t s = 0; s < count; ++s) {
        if (!joins[s]) continue;
        const std::uint64_t size = family.size_of(s);
        std::uint64_t walk = 0;
        for (const std::uint32_t v : family.prefix(s, 1)) walk += postings.of(v).size();
        walks[s] = walk < size * (size - 1) / 2;
    }
    const LevelOneInput in{family, postings, joins, walks};

    const WorkBlocks grouping = work_blocks(family.vertex_count, [&](std::uint32_t a) {
        std::uint64_t work = 1;
        for (std::uint32_t k = postings.offsets[a]; k < postings.offsets[a + 1]; ++k) {
            work += postings.rests[k].end - postings.rests[k].begin;
        }
        return work;
    });
    const WorkBlocks walking = work_blocks(count, [&](std::uint32_t s) {
        std::uint64_t work = 1;
        if (walks[s]) {
            for (const std::uint32_t v : family.prefix(s, 1)) work += postings.of(v).size();
        }
        return work;
    });
    if (grouping.count() == 1 && walking.count() == 1) {
        const auto unite = [&](std::uint32_t a, std::uint32_t b) { classes.unite(a, b); };
        GroupingScratch marks = grouping_scratch(family);
        join_by_vertex_pairs(in, 0, family.vertex_count, marks, interrupt, unite);
        marks = {};
        WalkScratch counters = walk_scratch(family, count);
        join_by_prefix_walks(in, 0, count, counters, interrupt, unite);
        return;
    }
    std::vector<std::uint32_t> root_before(count);
    for (std::uint32_t s = 0; s < count; ++s) root_before[s] = classes.find(s);
    ScratchPool<GroupingScratch> grouping_pool([&] { return grouping_scratch(family); });
    ScratchPool<WalkScratch> walk_pool([&] { return walk_scratch(family, count); });
    std::vector<std::vector<FoundPair>> found(grouping.count() + walking.count());
    run_blocks(found.size(), std::max(grouping.threads, walking.threads), interrupt,
               [&](std::size_t b, const Interrupt& block_interrupt) {
        std::vector<FoundPair>& pairs = found[b];
        const auto keep = [&](std::uint32_t x, std::uint32_t y) {
            if (root_before[x] != root_before[y]) pairs.push_back({x, y});
        };
        if (b < grouping.count()) {
            const auto marks = grouping_pool.take();
            join_by_vertex_pairs(in, grouping.starts[b], grouping.starts[b + 1], *marks, block_interrupt, keep);
        } else {
            const std::size_t w = b - grouping.count();
            const auto counters = walk_pool.take();
            join_by_prefix_walks(in, walking.starts[w], walking.starts[w + 1], *counters, block_interrupt, keep);
        }
    });
    for (std::vector<FoundPair>& pairs : found) {
        for (const FoundPair& pair : pairs) classes.unite(pair.a, pair.b);
        interrupt.tick();
        std::vector<FoundPair>().swap(pairs);
    }
}

// Sets sharing any vertex are 0-near: each set joins the first (least) holder of each of its
// vertices. On several threads the first holders come first, by an atomic minimum per vertex; then
// each block of sets lists its unions with them, leaving out the pairs already in one class before
// level 0 (found by walks up the parents that write nothing), and the lists are applied in block
// order: the one thread's unions that change anything, in its order, so the roots are the same.
void link_shared_vertices(const SetFamily& family, Dsu& classes, const Interrupt& interrupt) {
    std::vector<std::uint32_t> first = huge_page_vector(family.vertex_count, kNoId);
    const WorkBlocks blocks = work_blocks(family.count(), [&](std::uint32_t s) { return std::uint64_t{family.size_of(s)}; });
    if (blocks.count() == 1) {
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
        return;
    }
    std::vector<std::uint32_t> root_before(family.count());
    run_blocks(blocks.count(), blocks.threads, interrupt, [&](std::size_t b, const Interrupt& checks) {
        for (std::uint32_t s = blocks.starts[b]; s < blocks.starts[b + 1]; ++s) {
            for (const std::uint32_t v : family.set(s)) {
                std::atomic_ref<std::uint32_t> held(first[v]);
                std::uint32_t seen = held.load(std::memory_order_relaxed);
                while (s < seen && !held.compare_exchange_weak(seen, s, std::memory_order_relaxed)) {
                }
            }
            std::uint32_t root = s;
            while (classes.parent[root] != root) root = classes.parent[root];
            root_before[s] = root;
            checks.tick();
        }
    });
    std::vector<std::vector<FoundPair>> found(blocks.count());
    run_blocks(blocks.count(), blocks.threads, interrupt, [&](std::size_t b, const Interrupt& checks) {
        for (std::uint32_t s = blocks.starts[b]; s < blocks.starts[b + 1]; ++s) {
            for (const std::uint32_t v : family.set(s)) {
                if (root_before[first[v]] != root_before[s]) found[b].push_back({first[v], s});
            }
            checks.tick();
        }
    });
    for (std::vector<FoundPair>& pairs : found) {
        for (const FoundPair& pair : pairs) classes.unite(pair.a, pair.b);
        interrupt.tick();
        std::vector<FoundPair>().swap(pairs);
    }
}

}  // namespace facetry
