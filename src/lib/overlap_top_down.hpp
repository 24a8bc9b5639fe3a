// The top-down route of the overlap engine for levels >= 2 (join_overlapping_sets): one pass per
// level, from the top, each joining the pairs that share enough vertices and are not joined yet.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lib/dsu.hpp"
#include "lib/interrupt.hpp"
#include "lib/set_family.hpp"

namespace facetry {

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
    TopDownPass(const SetFamily& family, Dsu& classes, const Interrupt& interrupt);

    // The sets taking part are the ids below taking_part, all of at least `weight` vertices.
    void join_sharing(std::uint32_t weight, std::uint32_t taking_part);

private:
    struct Entry {
        std::uint32_t set;
        std::uint32_t position;  // of the vertex among the set's live vertices
    };

    bool find_live_vertices(std::uint32_t taking_part);
    bool is_live(std::uint32_t v) const { return in_play_[v] == pass_ && first_root_[v] == kNone; }
    void rank_live_vertices(std::uint32_t taking_part);
    std::span<const std::uint32_t> live_of(std::uint32_t s) const {
        return {live_.data() + live_start_[s], live_.data() + live_start_[s + 1]};
    }
    std::uint32_t group_by_class(std::uint32_t taking_part);
    void build_index(std::uint32_t weight, std::uint32_t taking_part);
    void search_from(std::uint32_t s, std::uint32_t weight);

    static constexpr std::uint32_t kNone = Dsu::kNone;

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

}  // namespace facetry
