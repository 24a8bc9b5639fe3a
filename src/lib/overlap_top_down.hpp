// The top-down route of the overlap engine for levels >= 2 (join_overlapping_sets): one pass per
// level, from the top, each joining the pairs that share enough vertices and are not joined yet.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/dsu.hpp"
#include "lib/ids.hpp"
#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {

// The vertex incidences on the 64 most frequent vertices (the popular ones, ids from
// first_popular_vertex), whose share in a pair's overlap the passes' bound below counts exactly. O(I).
std::uint32_t first_popular_vertex(const SetFamily& family);
std::uint64_t popular_incidences(const SetFamily& family, const Interrupt& interrupt);

// The passes for w = the largest set size down to 3, in that order, each joining every two sets of
// at least w vertices that share at least w, given that the pairs sharing more are joined already.
// Classes only merge going down, so a pair in one class is skipped without counting its overlap.
//
// Filters, as in the set-similarity joins (prefix and position filtering), over the family's vertex
// order (rarest first):
// - A vertex held by sets of one class only (dead) joins nothing new and is not indexed: two sets of
//   different classes hold only live vertices in common. Dense regions that merge at the high levels
//   kill their vertices for the levels below.
// - Two sets sharing >= w vertices have their first common vertex among the first |s| - w + 1 of
//   each (their prefix), so each set is indexed under its prefix only and meets its partners through
//   its own prefix, the first time at that first common vertex, at positions i and j; from there
//   the overlap count stops once the rest cannot reach w.
// - Each index entry carries its set's rest after the vertex: the popular vertices in it as bits and
//   the count of the others (which come first, being rarer). The shared popular vertices (a popcount
//   against the searching set's bits) plus the fewer of the two rests' unpopular counts bound the
//   overlap, so most pairs that cannot reach w are turned away from the entry alone, before the
//   seen mark, the find and the set's vertices are read; a pair that passes counts only its
//   unpopular rest.
// - Each list groups its entries by the class at the start of the pass. A search skips the block of
//   its own class and of every class it has joined or found joined: one find per class met, not per
//   set. Every pair to join has an end outside the largest class, whose sets do not search.
// - The pass ends once its sets form one class, and the index is rebuilt (for the sets that have not
//   searched yet) once the searches have met more blocks of classes merged since the build than the
//   build cost.
// Cost: O(I) to set up; per pass, its incidences plus the index entries met (each O(1), a block
// skipped costs one step), and for each pair of different classes that passes the bound, a find and
// an overlap count of at most |t| steps; the rebuilds cost at most as much as the stale blocks met
// before them. Memory: O(I) for the largest pass's index, 32 bytes an entry.
class TopDownPasses {
public:
    // `container`: for each set of >= 3 vertices a larger set holding it or kNoId, as
    // containers_of gives it; or empty. A set inside another joins it at every pass and is left out
    // of the rest, since its pairs are implied by its container's.
    TopDownPasses(const SetFamily& family, Dsu& classes, const Interrupt& interrupt,
                  const std::vector<std::uint32_t>& container);

    // The pass joining the pairs that share `shared` vertices: the sets taking part are the ids below
    // taking_part, all of at least `shared` vertices, and every two of them sharing more are joined
    // already.
    void join_sharing(std::uint32_t shared, std::uint32_t taking_part);

private:
    struct Entry {
        std::uint32_t set;
        std::uint32_t root;        // of the set's class at the start of the pass
        std::uint32_t block_end;   // where the entries of that class end in the list
        std::uint32_t rest_begin;  // where the set's vertices after this one start in family.vertices
        std::uint32_t unpopular;   // how many of those are unpopular: they come first
        std::uint64_t popular;     // the popular ones, as bits
    };

    std::uint64_t find_live_vertices(std::uint32_t taking_part);
    bool contained(std::uint32_t s) const { return s < container_.size() && container_[s] != kNoId; }
    bool is_live(std::uint32_t v) const { return in_play_[v] == pass_ && first_root_[v] == kNoId; }
    std::uint32_t group_by_class(std::uint32_t taking_part);
    void build_index(std::uint32_t shared, std::uint32_t taking_part);
    void search_from(std::uint32_t s, std::uint32_t shared);
    bool rest_shares(std::span<const std::uint32_t> rest, std::uint32_t needed) const;
    std::uint64_t popular_after(std::uint32_t s, std::uint32_t v) const;

    const SetFamily& family_;
    Dsu& classes_;
    const Interrupt& interrupt_;
    const std::vector<std::uint32_t>& container_;
    std::vector<std::uint32_t> root_;    // per set taking part: its root at the start of the pass
    std::vector<std::uint64_t> seen_;    // == search_: met by the current search
    std::vector<std::uint64_t> joined_;  // per root: == search_ when joined to the searching set
    std::vector<std::uint64_t> searched_;  // per set: == join_ once it has searched in this pass
    std::vector<std::uint32_t> first_root_;             // per vertex in play
    std::vector<std::uint64_t> in_play_;                // == pass_: the vertex is held by a set taking part
    std::vector<std::uint32_t> index_start_, index_end_;  // per live vertex
    std::vector<std::uint32_t> played_, class_start_, by_class_;
    std::vector<Entry> index_;
    std::vector<std::uint64_t> in_search_;  // bit per vertex of the searching set
    std::uint32_t first_popular_;            // the 64 most frequent vertices are the ids from here
    std::vector<std::uint64_t> popular_;     // per set: its popular vertices, bit v - first_popular_
    std::vector<std::uint32_t> unpopular_;   // per set: how many of its vertices are not popular
    std::uint64_t pass_ = 0, search_ = 0, join_ = 0;  // stamps: per index build, search, pass
    std::uint32_t classes_left_ = 0;    // among the sets taking part
    std::uint64_t stale_budget_ = 0;    // stale blocks the searches may still meet before a rebuild
};

}  // namespace facetry
