#include "lib/overlap_levels.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

#include "lib/internal_failure.hpp"

namespace facetry {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kPairsPerIncidence = 600;

std::span<const std::uint32_t> prefix_of(std::span<const std::uint32_t> vertices, std::size_t dropped) {
    return vertices.first(vertices.size() > dropped ? vertices.size() - dropped : 0);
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

PrefixPostings index_prefixes(const SetFamily& family, std::size_t dropped) {
    PrefixPostings postings;
    postings.offsets.assign(std::size_t{family.vertex_count} + 1, 0);
    for (std::uint32_t s = 0; s < family.count(); ++s) {
        for (const std::uint32_t v : prefix_of(family.set(s), dropped)) ++postings.offsets[v + 1];
    }
    std::partial_sum(postings.offsets.begin(), postings.offsets.end(), postings.offsets.begin());
    postings.sets.resize(postings.offsets.back());
    std::vector<std::uint32_t> fill(postings.offsets.begin(), postings.offsets.end() - 1);
    for (std::uint32_t s = 0; s < family.count(); ++s) {
        for (const std::uint32_t v : prefix_of(family.set(s), dropped)) postings.sets[fill[v]++] = s;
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
void link_shared_edges(const SetFamily& family, Dsu& classes, const Interrupt& interrupt) {
    const PrefixPostings postings = index_prefixes(family, 1);
    const std::uint32_t count = family.count();
    std::vector<bool> walks(count, false);
    for (std::uint32_t s = 0; s < count; ++s) {
        const std::uint64_t size = family.size_of(s);
        std::uint64_t walk = 0;
        for (const std::uint32_t v : prefix_of(family.set(s), 1)) walk += postings.of(v).size();
        walks[s] = walk < size * (size - 1) / 2;
    }

    std::vector<std::uint32_t> seen_with(family.vertex_count, kNone);
    std::vector<std::uint32_t> holder(family.vertex_count);
    for (std::uint32_t a = 0; a < family.vertex_count; ++a) {
        for (const std::uint32_t s : postings.of(a)) {
            if (walks[s]) continue;
            const auto vertices = family.set(s);
            for (auto b = std::upper_bound(vertices.begin(), vertices.end(), a); b != vertices.end(); ++b) {
                if (seen_with[*b] == a) {
                    classes.unite(holder[*b], s);
                } else {
                    seen_with[*b] = a;
                    holder[*b] = s;
                }
                interrupt.tick();
            }
        }
    }

    std::vector<std::uint32_t> shared_prefix(count, 0);
    std::vector<std::uint32_t> in_current(family.vertex_count, kNone);
    std::vector<std::uint32_t> touched;
    for (std::uint32_t s = 0; s < count; ++s) {
        if (!walks[s]) continue;
        const auto vertices = family.set(s);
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
                const auto other = family.set(t);
                const auto other_prefix = prefix_of(other, 1);
                near = in_current[other.back()] == s ||
                       std::binary_search(other_prefix.begin(), other_prefix.end(), vertices.back());
            }
            if (near) classes.unite(s, t);
        }
        touched.clear();
    }
}

// Sets sharing any vertex are 0-near: join each set with the first set that held each of its vertices.
void link_shared_vertices(const SetFamily& family, Dsu& classes, const Interrupt& interrupt) {
    std::vector<std::uint32_t> first(family.vertex_count, kNone);
    for (std::uint32_t s = 0; s < family.count(); ++s) {
        for (const std::uint32_t v : family.set(s)) {
            if (first[v] == kNone) {
                first[v] = s;
            } else {
                classes.unite(first[v], s);
            }
            interrupt.tick();
        }
    }
}

// A 64-bit Bloom summary of a few vertices: a clear bit proves absence.
std::uint64_t summary_bit(std::uint32_t vertex) {
    return std::uint64_t{1} << ((vertex * 0x9e3779b9u) >> 26);
}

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
            for (auto q = static_cast<std::uint32_t>(std::min<std::size_t>(shared - 1, levels.size() - 1)); q >= 2; --q) {
                interrupt.tick();
                if (!levels[q].unite(s, t)) break;
            }
        }
        touched.clear();
    }
}


// The number of (pair, shared prefix vertex) steps link_shared_faces would walk.
std::uint64_t pairs_met_by_prefixes(const SetFamily& family) {
    std::vector<std::uint64_t> holders(family.vertex_count, 0);
    const std::uint32_t count = family.at_least.size() > 2 ? family.at_least[2] : 0;
    for (std::uint32_t s = 0; s < count; ++s) {
        for (const std::uint32_t v : prefix_of(family.set(s), 2)) ++holders[v];
    }
    std::uint64_t pairs = 0;
    for (const std::uint64_t h : holders) pairs += h * (h - (h > 0 ? 1 : 0)) / 2;
    return pairs;
}

// One pass of the top-down level order: joins every two sets of at least w vertices that share at
// least w vertices, given that all pairs sharing more are joined already. Classes only merge going
// down, so a pair already in one class is skipped without counting its overlap.
//
// Filters, as in the set-similarity joins (prefix and position filtering):
// - A vertex held by sets of one class only (dead) joins nothing new, so only live vertices count;
//   dense regions that merge at the high levels kill their vertices for the levels below.
// - Live vertices are ranked by how many sets hold them, rarest first. If s and t share >= w live
//   vertices, the first shared one comes before the last w - 1 live vertices of both, so it lies in
//   both prefixes (all but the last w - 1): each set is indexed under its prefix only, and a set meets
//   its partners through its own prefix, once each, from the sets indexed before it.
// - At that first meeting, at positions i and j, at most 1 + min(|s| - i, |t| - j) - 1 more can be
//   shared; a pair that cannot reach w is dropped before its overlap is counted.
// Cost: the pass's incidences (with a sort of each set's live vertices) plus the index entries met,
// each a find, and one overlap count (|t|) per pair surviving the filters.
class TopDownPass {
public:
    TopDownPass(const SetFamily& family, Dsu& classes, const Interrupt& interrupt)
        : family_(family), classes_(classes), interrupt_(interrupt), root_(family.count()), seen_(family.count(), 0),
          live_start_(std::size_t{family.count()} + 1), holders_(family.vertex_count, 0),
          in_play_(family.vertex_count, 0), rank_(family.vertex_count), index_start_(family.vertex_count),
          index_end_(family.vertex_count) {}

    void join_sharing(std::uint32_t weight, std::uint32_t taking_part) {
        ++pass_;
        if (!find_live_vertices(taking_part)) return;
        rank_live_vertices(taking_part);
        const std::uint32_t largest = group_by_class(taking_part);
        build_index(weight, taking_part);
        for (std::uint32_t s = 0; s < taking_part; ++s) {
            if (root_[s] != largest) search_from(s, weight);
        }
    }

private:
    struct Entry {
        std::uint32_t set;
        std::uint32_t position;  // of the vertex among the set's live vertices
    };

    // Counts the holders of each vertex and marks as live those held by two classes (first_root_ ==
    // kNone). False when the sets taking part form one class: nothing to join.
    bool find_live_vertices(std::uint32_t taking_part) {
        played_.clear();
        bool several = false;
        for (std::uint32_t s = 0; s < taking_part; ++s) {
            root_[s] = classes_.find(s);
            several = several || root_[s] != root_[0];
            interrupt_.tick();
        }
        if (!several) return false;
        first_root_.resize(family_.vertex_count);
        for (std::uint32_t s = 0; s < taking_part; ++s) {
            for (const std::uint32_t v : family_.set(s)) {
                if (in_play_[v] != pass_) {
                    in_play_[v] = pass_;
                    holders_[v] = 0;
                    first_root_[v] = root_[s];
                    played_.push_back(v);
                } else if (first_root_[v] != root_[s]) {
                    first_root_[v] = kNone;
                }
                ++holders_[v];
            }
        }
        return true;
    }

    bool is_live(std::uint32_t v) const { return in_play_[v] == pass_ && first_root_[v] == kNone; }

    void rank_live_vertices(std::uint32_t taking_part) {
        ranked_.clear();
        for (const std::uint32_t v : played_) {
            if (is_live(v)) ranked_.push_back(v);
        }
        std::sort(ranked_.begin(), ranked_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return holders_[a] != holders_[b] ? holders_[a] < holders_[b] : a < b;
        });
        for (std::uint32_t k = 0; k < ranked_.size(); ++k) rank_[ranked_[k]] = k;

        // Each set's live vertices as ascending ranks, rarest first.
        live_.clear();
        for (std::uint32_t s = 0; s < taking_part; ++s) {
            live_start_[s] = static_cast<std::uint32_t>(live_.size());
            for (const std::uint32_t v : family_.set(s)) {
                if (is_live(v)) live_.push_back(rank_[v]);
            }
            std::sort(live_.begin() + live_start_[s], live_.end());
            interrupt_.tick();
        }
        live_start_[taking_part] = static_cast<std::uint32_t>(live_.size());
    }

    std::span<const std::uint32_t> live_of(std::uint32_t s) const {
        return {live_.data() + live_start_[s], live_.data() + live_start_[s + 1]};
    }
    static std::span<const std::uint32_t> prefix_of(std::span<const std::uint32_t> live, std::uint32_t weight) {
        return live.first(live.size() >= weight ? live.size() - weight + 1 : 0);
    }

    // The sets taking part in ascending order of their root; returns the root of the largest class.
    // Every pair to join has an end outside that class, so only the other sets search.
    std::uint32_t group_by_class(std::uint32_t taking_part) {
        class_start_.assign(std::size_t{taking_part} + 1, 0);
        for (std::uint32_t s = 0; s < taking_part; ++s) ++class_start_[root_[s] + 1];
        std::uint32_t largest = 0;
        for (std::uint32_t r = 0; r < taking_part; ++r) {
            if (class_start_[r + 1] > class_start_[largest + 1]) largest = r;
        }
        std::partial_sum(class_start_.begin(), class_start_.end(), class_start_.begin());
        by_class_.resize(taking_part);
        for (std::uint32_t s = 0; s < taking_part; ++s) by_class_[class_start_[root_[s]]++] = s;
        return largest;
    }

    // Each live vertex's list of the sets holding it in their prefix, grouped by class in ascending
    // root order, so that a search skips its own class's block by binary search.
    void build_index(std::uint32_t weight, std::uint32_t taking_part) {
        const auto ranks = static_cast<std::uint32_t>(ranked_.size());
        std::fill(index_end_.begin(), index_end_.begin() + ranks, 0);
        for (std::uint32_t s = 0; s < taking_part; ++s) {
            for (const std::uint32_t v : prefix_of(live_of(s), weight)) ++index_end_[v];
        }
        std::uint32_t total = 0;
        for (std::uint32_t v = 0; v < ranks; ++v) {
            index_start_[v] = total;
            total += index_end_[v];
            index_end_[v] = index_start_[v];
        }
        index_.resize(total);
        for (const std::uint32_t s : by_class_) {
            const std::span<const std::uint32_t> prefix = prefix_of(live_of(s), weight);
            for (std::uint32_t i = 0; i < prefix.size(); ++i) index_[index_end_[prefix[i]]++] = {s, i};
            interrupt_.tick();
        }
    }

    void search_from(std::uint32_t s, std::uint32_t weight) {
        const std::span<const std::uint32_t> live = live_of(s);
        const std::span<const std::uint32_t> prefix = prefix_of(live, weight);
        if (prefix.empty()) return;
        ++search_;
        std::uint32_t current = classes_.find(s);
        const std::uint32_t own = root_[s];
        const auto by_root = [&](const Entry& entry, std::uint32_t root) { return root_[entry.set] < root; };
        for (std::uint32_t i = 0; i < prefix.size(); ++i) {
            const Entry* first = index_.data() + index_start_[prefix[i]];
            const Entry* last = index_.data() + index_end_[prefix[i]];
            const Entry* own_begin = std::lower_bound(first, last, own, by_root);
            const Entry* own_end = std::lower_bound(own_begin, last, own + 1, by_root);
            for (const Entry* at = first; at != last; ++at) {
                if (at == own_begin) {
                    at = own_end;
                    if (at == last) break;
                }
                interrupt_.tick();
                const Entry entry = *at;
                if (seen_[entry.set] == search_) continue;
                seen_[entry.set] = search_;
                const std::size_t other_size = live_start_[entry.set + 1] - live_start_[entry.set];
                if (1 + std::min(live.size() - i - 1, other_size - entry.position - 1) < weight) continue;
                if (classes_.find(entry.set) == current) continue;
                if (shares_at_least(live.subspan(i + 1), live_of(entry.set).subspan(entry.position + 1), weight - 1)) {
                    classes_.unite(s, entry.set);
                    current = classes_.find(s);
                }
            }
        }
    }

    // Whether ascending a and b have `needed` common entries; stops once they cannot.
    static bool shares_at_least(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b, std::uint32_t needed) {
        std::size_t i = 0, j = 0;
        std::uint32_t shared = 0;
        while (shared < needed) {
            if (shared + std::min(a.size() - i, b.size() - j) < needed) return false;
            if (a[i] < b[j]) {
                ++i;
            } else if (b[j] < a[i]) {
                ++j;
            } else {
                ++shared;
                ++i;
                ++j;
            }
        }
        return true;
    }

    const SetFamily& family_;
    Dsu& classes_;
    const Interrupt& interrupt_;
    std::vector<std::uint32_t> root_;   // per set taking part: its root at the start of the pass
    std::vector<std::uint64_t> seen_;   // == search_: met by the current search
    std::vector<std::uint32_t> live_start_, live_;
    std::vector<std::uint32_t> holders_, first_root_;  // per vertex in play
    std::vector<std::uint64_t> in_play_;               // == pass_: the vertex is held by a set taking part
    std::vector<std::uint32_t> rank_;                     // per live vertex
    std::vector<std::uint32_t> index_start_, index_end_;  // per rank
    std::vector<std::uint32_t> played_, ranked_, class_start_, by_class_;
    std::vector<Entry> index_;
    std::uint64_t pass_ = 0, search_ = 0;
};

}  // namespace

void join_overlapping_sets(const SetFamily& family, std::size_t level_count,
                           const std::function<void(std::size_t q, Dsu& classes)>& read_level,
                           const Interrupt& interrupt, OverlapRoute route) {
    Dsu classes(family.count());
    // Meeting every overlapping pair once beats the top-down passes unless the pairs far outnumber
    // the incidences (dense families, where the passes' filters and early merges pay off). Measured:
    // congress-bills' cosponsor sets meet 110 pairs per incidence (pairwise 2.4 s, passes 6 s), the
    // maximal cliques of email-Eu-core 1,567 (pairwise 14.8 s, passes 0.8 s).
    const std::uint64_t incidences = family.vertices.size();
    const bool pairwise =
        level_count > 2 && (route == OverlapRoute::by_cost
                                ? pairs_met_by_prefixes(family) <= kPairsPerIncidence * incidences
                                : route == OverlapRoute::pairwise);
    std::vector<Dsu> by_level;
    if (pairwise) {
        by_level.reserve(level_count);
        for (std::size_t q = 0; q < level_count; ++q) by_level.emplace_back(q >= 2 ? family.at_least[q] : 0);
        link_shared_faces(family, by_level, interrupt);
    }
    TopDownPass pass(family, classes, interrupt);
    // The passes start at the family's top even when fewer levels are read: what they join above is
    // joined below as well, and it spares the lower passes those pairs.
    for (std::size_t q = pairwise ? level_count : family.at_least.size(); q-- > 0;) {
        if (q >= 2) {
            const std::uint32_t taking_part = family.at_least[q];
            if (pairwise) {
                for (std::uint32_t s = 0; s < taking_part; ++s) classes.unite(s, by_level[q].find(s));
                by_level[q] = Dsu();
            } else if (taking_part >= 2) {
                pass.join_sharing(static_cast<std::uint32_t>(q + 1), taking_part);
            }
        }
        if (q == 1) link_shared_edges(family, classes, interrupt);
        if (q == 0) link_shared_vertices(family, classes, interrupt);
        if (q < level_count) read_level(q, classes);
    }
}

}  // namespace facetry
