// q-components of an explicit simplex list, all levels at once.
//
// Level q joins the simplices of dimension >= q that share q + 1 or more vertices. Identical vertex
// sets are q-near at every level up to their dimension, so the work runs on the distinct sets and each
// set stands for all its input indices. Each level has its own union-find over the sets of dimension
// >= q; the sets are numbered by descending dimension, so those are the ids below a bound.
//
// - Level 0: sets sharing a vertex. Each set joins the first set that held each of its vertices.
// - Level 1: sets sharing two vertices, through their vertex pairs or a walk (link_shared_edges).
// - Levels >= 2: a pair sharing c >= 3 vertices is a link of weight c - 1, which joins it at every level
//   from 2 to c - 1 (both sets have dimension >= c - 1). A link is applied as soon as it is counted,
//   from its weight downwards. Links of weight w reach every level <= w, so the partition of level q
//   refines that of level q - 1: once the two ends are joined at some level they are joined at every
//   lower one and the walk down stops. Each step but the last merges two classes, so the work is the
//   number of links plus the structures' size, and no link is stored.
//
// Meeting partners without walking hubs. Vertices are numbered rarest first, and a set's d-prefix is
// all but its d last (most frequent) vertices. If s and t share at least d + 1 vertices, the rarest
// shared one has d more shared vertices after it in both sets, so it lies in both d-prefixes: indexing
// each set under its prefix alone still meets every such pair, while the most popular vertices, whose
// lists are the longest, are seldom walked (d = 1 for level 1, d = 2 above it).
#include "lib/hierarchical_q_components.hpp"

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

#include "lib/internal_failure.hpp"
#include "lib/seeded_hash.hpp"
#include "lib/size_limit.hpp"

namespace facetry {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Union by size with path halving over 0..n-1.
class UnionFind {
public:
    explicit UnionFind(std::uint32_t n) : parent_(n), size_(n, 1) {
        std::iota(parent_.begin(), parent_.end(), std::uint32_t{0});
    }

    std::uint32_t find(std::uint32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }

    bool unite(std::uint32_t a, std::uint32_t b) {
        a = find(a);
        b = find(b);
        if (a == b) return false;
        if (size_[a] < size_[b]) std::swap(a, b);
        parent_[b] = a;
        size_[a] += size_[b];
        return true;
    }

private:
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint32_t> size_;
};

// The distinct non-empty vertex sets of the input, numbered by descending dimension. Vertex ids are
// dense and rarest first, so the last vertex of every (ascending) set is its most frequent one.
struct DistinctSets {
    std::vector<std::uint32_t> offsets;     // set s spans vertices[offsets[s], offsets[s + 1])
    std::vector<std::uint32_t> vertices;    // ascending within a set
    std::vector<std::uint32_t> at_least;    // at_least[q]: number of sets of dimension >= q
    std::vector<std::uint32_t> of_simplex;  // set id per input index; kNone for an empty simplex
    std::uint32_t vertex_count = 0;

    std::uint32_t count() const { return static_cast<std::uint32_t>(offsets.size() - 1); }
    std::span<const std::uint32_t> set(std::uint32_t s) const {
        return {vertices.data() + offsets[s], vertices.data() + offsets[s + 1]};
    }
};

// Stable sort of items by a key of `bits` bits: LSD radix passes of 16 bits, or a comparison sort
// when there are too few items to repay the bucket tables.
template <class Item, class Key>
void stable_sort_by_key(std::vector<Item>& items, Key key, unsigned shift, unsigned bits) {
    constexpr std::size_t kBuckets = std::size_t{1} << 16;
    if (items.size() < kBuckets) {
        std::stable_sort(items.begin(), items.end(),
                         [&](const Item& a, const Item& b) { return (key(a) >> shift) < (key(b) >> shift); });
        return;
    }
    std::vector<Item> scratch(items.size());
    std::vector<std::size_t> start(kBuckets + 1);
    for (unsigned low = shift; low < shift + bits; low += 16) {
        std::fill(start.begin(), start.end(), 0);
        for (const Item& item : items) ++start[((key(item) >> low) & (kBuckets - 1)) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const Item& item : items) scratch[start[(key(item) >> low) & (kBuckets - 1)]++] = item;
        items.swap(scratch);
    }
}

// Dense ids for the distinct values among labels, rarer values first, equally frequent ones by value.
std::vector<std::uint32_t> vertex_ids_rarest_first(const std::vector<Vertex>& labels,
                                                   std::uint32_t& vertex_count) {
    // (label, position) pairs in label order.
    std::vector<std::uint64_t> keyed(labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k) keyed[k] = (std::uint64_t{labels[k]} << 32) | k;
    stable_sort_by_key(keyed, [](std::uint64_t item) { return item; }, 32, 32);

    // Runs of one label; a run's length is the label's frequency. Stable ordering of the runs by
    // length keeps equal frequencies in label order.
    struct Run {
        std::uint32_t begin;
        std::uint32_t length;
    };
    std::vector<Run> runs;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (k == 0 || (keyed[k] >> 32) != (keyed[k - 1] >> 32)) runs.push_back({static_cast<std::uint32_t>(k), 0});
        ++runs.back().length;
    }
    stable_sort_by_key(runs, [](const Run& run) { return std::uint64_t{run.length}; }, 0, 32);

    std::vector<std::uint32_t> ids(labels.size());
    for (std::uint32_t id = 0; id < runs.size(); ++id) {
        for (std::uint32_t k = runs[id].begin; k < runs[id].begin + runs[id].length; ++k) {
            ids[static_cast<std::uint32_t>(keyed[k])] = id;
        }
    }
    vertex_count = static_cast<std::uint32_t>(runs.size());
    return ids;
}

// Expects every simplex sorted and duplicate-free, and max_dim >= 0.
DistinctSets collect_distinct_sets(const std::vector<std::vector<Vertex>>& simplices, Level max_dim) {
    const auto n = static_cast<std::uint32_t>(simplices.size());

    // Group equal sets: sort by a seeded hash first, by content only to break hash ties, then by
    // index, so the first index of each run is the group's smallest.
    struct Keyed {
        std::uint64_t hash;
        std::uint32_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!simplices[i].empty()) keyed.push_back({hash_values(std::span<const Vertex>(simplices[i])), i});
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.hash != b.hash) return a.hash < b.hash;
        const auto by_content = simplices[a.index] <=> simplices[b.index];
        if (by_content != 0) return by_content < 0;
        return a.index < b.index;
    });
    std::vector<std::uint32_t> first_of(n, kNone);
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        const bool starts_run = k == 0 || keyed[k].hash != keyed[k - 1].hash ||
                                simplices[keyed[k].index] != simplices[keyed[k - 1].index];
        first_of[keyed[k].index] = starts_run ? keyed[k].index : first_of[keyed[k - 1].index];
    }
    std::vector<Keyed>().swap(keyed);

    // Number the groups by descending dimension, and within one dimension by first occurrence, which
    // keeps the accesses of the read-out, in input order, close together.
    DistinctSets sets;
    const auto levels = static_cast<std::size_t>(max_dim) + 1;
    std::vector<std::uint32_t> next_id(levels + 1, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (first_of[i] == i) ++next_id[simplices[i].size() - 1];
    }
    for (std::size_t q = levels; q-- > 0;) next_id[q] += next_id[q + 1];
    sets.at_least.assign(next_id.begin(), next_id.end() - 1);
    for (std::size_t q = 0; q < levels; ++q) next_id[q] = next_id[q + 1];
    const std::uint32_t count = sets.at_least[0];
    std::vector<std::uint32_t> first_of_id(count);
    sets.of_simplex.assign(n, kNone);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (first_of[i] == i) {
            const std::uint32_t id = next_id[simplices[i].size() - 1]++;
            first_of_id[id] = i;
            sets.of_simplex[i] = id;
        } else if (first_of[i] != kNone) {
            sets.of_simplex[i] = sets.of_simplex[first_of[i]];
        }
    }

    std::vector<Vertex> labels;
    sets.offsets.reserve(std::size_t{count} + 1);
    sets.offsets.push_back(0);
    for (const std::uint32_t i : first_of_id) {
        sets.offsets.push_back(checked_count(labels.size() + simplices[i].size(), "vertex incidences", kNone - 1));
        labels.insert(labels.end(), simplices[i].begin(), simplices[i].end());
    }
    sets.vertices = vertex_ids_rarest_first(labels, sets.vertex_count);
    for (std::uint32_t s = 0; s < count; ++s) {
        const auto first = sets.vertices.begin() + static_cast<std::ptrdiff_t>(sets.offsets[s]);
        std::sort(first, first + static_cast<std::ptrdiff_t>(sets.offsets[s + 1] - sets.offsets[s]));
    }
    return sets;
}

// For each vertex, the ascending ids of the sets that hold it among all but their `dropped` last
// (most frequent) vertices.
struct PrefixPostings {
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> sets;

    std::span<const std::uint32_t> of(std::uint32_t v) const {
        return {sets.data() + offsets[v], sets.data() + offsets[v + 1]};
    }
};

std::span<const std::uint32_t> prefix_of(std::span<const std::uint32_t> vertices, std::size_t dropped) {
    return vertices.first(vertices.size() > dropped ? vertices.size() - dropped : 0);
}

PrefixPostings index_prefixes(const DistinctSets& sets, std::size_t dropped) {
    PrefixPostings postings;
    postings.offsets.assign(std::size_t{sets.vertex_count} + 1, 0);
    for (std::uint32_t s = 0; s < sets.count(); ++s) {
        for (const std::uint32_t v : prefix_of(sets.set(s), dropped)) ++postings.offsets[v + 1];
    }
    std::partial_sum(postings.offsets.begin(), postings.offsets.end(), postings.offsets.begin());
    postings.sets.resize(postings.offsets.back());
    std::vector<std::uint32_t> fill(postings.offsets.begin(), postings.offsets.end() - 1);
    for (std::uint32_t s = 0; s < sets.count(); ++s) {
        for (const std::uint32_t v : prefix_of(sets.set(s), dropped)) postings.sets[fill[v]++] = s;
    }
    return postings;
}

// Sets sharing two vertices are 1-near. Each set takes the cheaper of two ways to meet its partners:
// - by its vertex pairs a < b: grouped by a, the sets holding a before their last vertex are joined
//   through any vertex after a that two of them hold (a square of the set's size);
// - by a walk over the prefix lists of its prefix vertices, which meets every set sharing two vertices
//   with it, since the rarest shared vertex is in both prefixes (the lists' total length).
// Small sets full of popular vertices take the first way, large sets the second, so neither hubs nor
// huge sets cost a square. A pair where either set walks is found by the walk.
void link_shared_edges(const DistinctSets& sets, UnionFind& level1, const Interrupt& interrupt) {
    const PrefixPostings postings = index_prefixes(sets, 1);
    const std::uint32_t count = sets.count();
    std::vector<bool> walks(count, false);
    for (std::uint32_t s = 0; s < count; ++s) {
        const std::uint64_t size = sets.set(s).size();
        std::uint64_t walk = 0;
        for (const std::uint32_t v : prefix_of(sets.set(s), 1)) walk += postings.of(v).size();
        walks[s] = walk < size * (size - 1) / 2;
    }

    std::vector<std::uint32_t> seen_with(sets.vertex_count, kNone);
    std::vector<std::uint32_t> holder(sets.vertex_count);
    for (std::uint32_t a = 0; a < sets.vertex_count; ++a) {
        for (const std::uint32_t s : postings.of(a)) {
            if (walks[s]) continue;
            const auto vertices = sets.set(s);
            for (auto b = std::upper_bound(vertices.begin(), vertices.end(), a); b != vertices.end(); ++b) {
                if (seen_with[*b] == a) {
                    level1.unite(holder[*b], s);
                } else {
                    seen_with[*b] = a;
                    holder[*b] = s;
                }
                interrupt.tick();
            }
        }
    }

    std::vector<std::uint32_t> shared_prefix(count, 0);
    std::vector<std::uint32_t> in_current(sets.vertex_count, kNone);
    std::vector<std::uint32_t> touched;
    for (std::uint32_t s = 0; s < count; ++s) {
        if (!walks[s]) continue;
        const auto vertices = sets.set(s);
        for (const std::uint32_t v : vertices) in_current[v] = s;
        for (const std::uint32_t v : prefix_of(vertices, 1)) {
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
                const auto other = sets.set(t);
                const auto other_prefix = prefix_of(other, 1);
                near = in_current[other.back()] == s ||
                       std::binary_search(other_prefix.begin(), other_prefix.end(), vertices.back());
            }
            if (near) level1.unite(s, t);
        }
        touched.clear();
    }
}

// A 64-bit Bloom summary of a few vertices: a clear bit proves absence.
std::uint64_t summary_bit(std::uint32_t vertex) {
    return std::uint64_t{1} << ((vertex * 0x9e3779b9u) >> 26);
}

// levels[q] for q >= 2 joins the sets of dimension >= q along every link of weight >= q. A pair
// sharing c >= 3 vertices has its rarest shared vertex before the last two of both sets, so the sets
// are indexed under those vertices (their prefix) only. Each entry carries what the exact count needs
// of its set, which keeps the walk to one scattered access per step.
void link_shared_faces(const DistinctSets& sets, std::vector<UnionFind>& levels, const Interrupt& interrupt) {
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
        for (const std::uint32_t v : prefix_of(sets.set(t), kTail)) ++offsets[v + 1];
    }
    std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
    std::vector<Entry> entries(offsets.back());
    {
        std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (std::uint32_t t = 0; t < count; ++t) {
            const auto vertices = sets.set(t);
            Entry entry{t, {vertices[vertices.size() - 2], vertices.back()}, 0};
            for (const std::uint32_t v : prefix_of(vertices, kTail)) entry.summary |= summary_bit(v);
            for (const std::uint32_t v : prefix_of(vertices, kTail)) entries[fill[v]++] = entry;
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
        for (const std::uint32_t v : prefix_of(vertices, kTail)) {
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
                const auto other = prefix_of(sets.set(t), kTail);
                shared += std::binary_search(other.begin(), other.end(), u) ? 1u : 0u;
            }
            for (std::uint32_t q = shared - 1; q >= 2; --q) {
                interrupt.tick();
                if (!levels[q].unite(s, t)) break;
            }
        }
        touched.clear();
    }
}

// Sets sharing any vertex are 0-near: join each set with the first set that held each of its vertices.
void link_shared_vertices(const DistinctSets& sets, UnionFind& level0, const Interrupt& interrupt) {
    std::vector<std::uint32_t> first(sets.vertex_count, kNone);
    for (std::uint32_t s = 0; s < sets.count(); ++s) {
        for (const std::uint32_t v : sets.set(s)) {
            if (first[v] == kNone) {
                first[v] = s;
            } else {
                level0.unite(first[v], s);
            }
            interrupt.tick();
        }
    }
}

}  // namespace

SimplexHierarchy find_hierarchical_q_components(std::vector<std::vector<Vertex>> simplices,
                                                const Interrupt& interrupt) {
    if (simplices.empty()) return {};
    checked_count(simplices.size(), "simplices", kNone - 1);  // kNone marks an empty simplex

    Level max_dim = -1;
    for (std::vector<Vertex>& simplex : simplices) {
        std::sort(simplex.begin(), simplex.end());
        simplex.erase(std::unique(simplex.begin(), simplex.end()), simplex.end());
        checked_count(simplex.size(), "vertices in one simplex", std::numeric_limits<Level>::max());
        max_dim = std::max(max_dim, static_cast<Level>(simplex.size()) - 1);
    }
    if (max_dim < 0) return SimplexHierarchy(1);

    const DistinctSets sets = collect_distinct_sets(simplices, max_dim);
    const auto n = static_cast<std::uint32_t>(simplices.size());
    std::vector<std::vector<Vertex>>().swap(simplices);

    const auto levels = static_cast<std::size_t>(max_dim) + 1;
    std::vector<UnionFind> structures;
    structures.reserve(levels);
    for (std::size_t q = 0; q < levels; ++q) structures.emplace_back(sets.at_least[q]);
    link_shared_faces(sets, structures, interrupt);
    if (levels > 1) link_shared_edges(sets, structures[1], interrupt);
    link_shared_vertices(sets, structures[0], interrupt);

    // Read out each level in ascending input order, which makes every component's members ascending
    // and orders the components by their smallest index.
    SimplexHierarchy hierarchy(levels);
    std::vector<SimplexIndex> members;
    for (SimplexIndex i = 0; i < n; ++i) {
        if (sets.of_simplex[i] != kNone) members.push_back(i);
    }
    std::vector<std::uint32_t> slot(sets.count(), kNone);
    std::vector<std::uint32_t> roots;
    for (std::size_t q = 0; q < levels; ++q) {
        std::erase_if(members, [&](SimplexIndex i) { return sets.of_simplex[i] >= sets.at_least[q]; });
        auto& components = hierarchy[q];
        for (const SimplexIndex i : members) {
            const std::uint32_t root = structures[q].find(sets.of_simplex[i]);
            if (slot[root] == kNone) {
                slot[root] = static_cast<std::uint32_t>(components.size());
                components.emplace_back();
                roots.push_back(root);
            }
            components[slot[root]].push_back(i);
            interrupt.tick();
        }
        for (const std::uint32_t root : roots) slot[root] = kNone;
        roots.clear();
        ensure(!components.empty(), "a level up to the largest dimension has no component");
        structures[q] = UnionFind(0);
    }
    return hierarchy;
}

}  // namespace facetry
