// Maximal cliques by Bron–Kerbosch with Tomita's pivot, started from every vertex in degeneracy order
// as Eppstein, Löffler and Strash describe it: O(d n 3^(d/3)) for a graph of degeneracy d, and each
// maximal clique is reported exactly once.
//
// One search extends a clique R by the candidates P (vertices adjacent to all of R that may still be
// added) while the excluded X (adjacent to all of R, already covered by earlier branches) proves
// maximality: R is maximal exactly when P and X are both empty. The pivot u of P ∪ X with the most
// neighbours in P spares the branches on P ∩ N(u): any maximal clique through one of them and not
// through u is found from a branch on a non-neighbour of u.
//
// Two forms of the same search: the reference, over ascending vertex lists and a caller's neighbour
// lookup, which serves a growing graph (for_each_maximal_clique_extending); and, for all maximal
// cliques of a static graph, over bit sets of each start vertex's at most d later neighbours
// (for_each_maximal_clique), tested against the reference.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/later_neighbourhood.hpp"
#include "lib/bit_rows.hpp"
#include "lib/sorted_intersection.hpp"
#include "lib/interrupt.hpp"

namespace facetry {

// Buffers of one search, kept between searches so that a warm search allocates nothing. The deques
// hold one set per recursion depth; a deque keeps references valid while it grows.
struct BronKerboschScratch {
    std::deque<std::vector<std::uint32_t>> candidates;  // P per depth, ascending
    std::deque<std::vector<std::uint32_t>> excluded;    // X per depth, ascending
    std::deque<std::vector<std::uint32_t>> branches;    // P minus the pivot's neighbours, per depth
    std::vector<std::uint32_t> clique;                  // R in the order its vertices were added
    std::vector<std::uint32_t> ascending;               // R sorted, as handed to the visitor
};

namespace detail {

template <class NeighboursOf, class Visit>
void bron_kerbosch(std::size_t depth, NeighboursOf& neighbours_of, Visit& visit, BronKerboschScratch& scratch,
                   const Interrupt& interrupt) {
    interrupt.tick();
    if (scratch.candidates.size() <= depth + 1) {
        scratch.candidates.resize(depth + 2);
        scratch.excluded.resize(depth + 2);
        scratch.branches.resize(depth + 2);
    }
    std::vector<std::uint32_t>& candidates = scratch.candidates[depth];
    std::vector<std::uint32_t>& excluded = scratch.excluded[depth];
    if (candidates.empty()) {
        if (excluded.empty()) {
            scratch.ascending.assign(scratch.clique.begin(), scratch.clique.end());
            std::sort(scratch.ascending.begin(), scratch.ascending.end());
            visit(std::span<const std::uint32_t>(scratch.ascending));
        }
        return;
    }

    std::uint32_t pivot = candidates.front();
    std::uint32_t most = 0;
    const auto consider = [&](std::uint32_t u) {
        interrupt.tick();
        const std::uint32_t covered = count_shared_sorted(candidates, neighbours_of(u));
        if (covered > most) {
            most = covered;
            pivot = u;
        }
        return most == candidates.size();  // u sees every candidate: no better pivot exists
    };
    bool settled = false;
    for (const std::uint32_t u : candidates) {
        if ((settled = consider(u))) break;
    }
    if (!settled) {
        for (const std::uint32_t u : excluded) {
            if (consider(u)) break;
        }
    }

    std::vector<std::uint32_t>& branches = scratch.branches[depth];
    branches.clear();
    {
        const std::span<const std::uint32_t> row = neighbours_of(pivot);
        std::set_difference(candidates.begin(), candidates.end(), row.begin(), row.end(),
                            std::back_inserter(branches));
    }
    for (const std::uint32_t v : branches) {
        const std::span<const std::uint32_t> row = neighbours_of(v);
        intersect_sorted(candidates, row, scratch.candidates[depth + 1]);
        intersect_sorted(excluded, row, scratch.excluded[depth + 1]);
        scratch.clique.push_back(v);
        bron_kerbosch(depth + 1, neighbours_of, visit, scratch, interrupt);
        scratch.clique.pop_back();
        candidates.erase(std::lower_bound(candidates.begin(), candidates.end(), v));
        excluded.insert(std::lower_bound(excluded.begin(), excluded.end(), v), v);
    }
}

}  // namespace detail

// Calls visit(std::span<const std::uint32_t> clique) (ascending) once for every maximal clique of the
// graph that contains `base`, lies within base ∪ candidates and contains no vertex of `excluded`
// beyond what base ∪ candidates offers; with candidates ∪ excluded the common neighbourhood of base,
// that is every maximal clique through base not containing a vertex of `excluded`. candidates and
// excluded are ascending, disjoint from each other and from base. neighbours_of(v) returns v's
// neighbours as an ascending std::span<const std::uint32_t> without v itself, valid during the call;
// it may read a static or a growing graph. The visitor must not keep the span.
template <class NeighboursOf, class Visit>
void for_each_maximal_clique_extending(std::span<const std::uint32_t> base, std::span<const std::uint32_t> candidates,
                                       std::span<const std::uint32_t> excluded, NeighboursOf&& neighbours_of,
                                       Visit&& visit, BronKerboschScratch& scratch, const Interrupt& interrupt = {}) {
    if (scratch.candidates.empty()) {
        scratch.candidates.resize(1);
        scratch.excluded.resize(1);
        scratch.branches.resize(1);
    }
    scratch.clique.assign(base.begin(), base.end());
    scratch.candidates[0].assign(candidates.begin(), candidates.end());
    scratch.excluded[0].assign(excluded.begin(), excluded.end());
    detail::bron_kerbosch(0, neighbours_of, visit, scratch, interrupt);
}

namespace detail {

// The search from one vertex v of the degeneracy order over bit sets: its later neighbours (at most
// d) are the candidates, numbered 0..k-1 as bit positions, and each vertex that may take part (a
// candidate, or an earlier neighbour of v adjacent to some candidate) is the bit row of the candidates
// it sees (LaterNeighbourhood's symmetric rows). Intersections are then word ANDs and the pivot
// weights popcounts. The earlier neighbours that see no candidate are dropped: every clique the search
// reports holds a candidate, so they would leave X at its first branch, and on a hub late in the order
// they are thousands.
class LocalCliqueSearch {
public:
    // Loads the search from v: O(Σ later-degree) over v's neighbours.
    void load(const Adjacency& earlier, const Adjacency& later, std::uint32_t v, const Interrupt& interrupt) {
        v_ = v;
        neighbourhood_.load(later, v, LaterNeighbourhood::Rows::symmetric, interrupt);
        words_ = neighbourhood_.words();
        excluded_rows_.clear();
        for (const std::uint32_t x : earlier.neighbours_of(v)) {
            interrupt.tick();  // a hub has thousands
            neighbourhood_.append_row_of(later, x, excluded_rows_);
        }
    }

    // Reports every maximal clique whose earliest vertex is v, ascending.
    template <class Visit>
    void run(Visit& visit, const Interrupt& interrupt) {
        const std::size_t k = neighbourhood_.size();
        sets_.assign((k + 2) * 3 * words_, 0);
        if (excluded_.size() < k + 2) excluded_.resize(k + 2);
        for (std::size_t i = 0; i < k; ++i) set_bit(sets_.data(), i);
        excluded_[0].resize(excluded_rows_.size() / words_);
        for (std::uint32_t x = 0; x < excluded_[0].size(); ++x) excluded_[0][x] = x;
        clique_.clear();
        search(0, visit, interrupt);
    }

private:
    bool empty(const std::uint64_t* set) const {
        return std::all_of(set, set + words_, [](std::uint64_t word) { return word == 0; });
    }
    template <class Each>
    void for_each_bit(const std::uint64_t* set, Each&& each) const {
        for (std::size_t w = 0; w < words_; ++w) {
            for (std::uint64_t bits = set[w]; bits != 0; bits &= bits - 1) {
                if (each(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)))) return;
            }
        }
    }

    // R is v plus clique_; P and the candidates already branched on (X within the candidates) are
    // bit sets of this depth, the earlier neighbours still adjacent to all of R an index list.
    template <class Visit>
    void search(std::size_t depth, Visit& visit, const Interrupt& interrupt) {
        interrupt.tick();
        std::uint64_t* candidates = &sets_[depth * 3 * words_];
        std::uint64_t* excluded = candidates + words_;
        std::uint64_t* branches = excluded + words_;
        std::uint64_t* next_candidates = branches + words_;
        std::uint64_t* next_excluded = next_candidates + words_;
        const std::vector<std::uint32_t>& excluded_outside = excluded_[depth];
        std::vector<std::uint32_t>& next_outside = excluded_[depth + 1];

        std::uint32_t candidate_count = 0;
        for (std::size_t w = 0; w < words_; ++w) {
            candidate_count += static_cast<std::uint32_t>(std::popcount(candidates[w]));
        }
        const std::uint64_t* pivot_row = nullptr;
        std::uint32_t most = 0;
        const auto weigh = [&](const std::uint64_t* row) {
            std::uint32_t covered = 0;
            for (std::size_t w = 0; w < words_; ++w) {
                covered += static_cast<std::uint32_t>(std::popcount(candidates[w] & row[w]));
            }
            if (pivot_row == nullptr || covered > most) {
                most = covered;
                pivot_row = row;
            }
            return most == candidate_count;  // sees every candidate: no better pivot exists
        };
        bool settled = false;
        for (std::size_t w = 0; w < words_ && !settled; ++w) {
            for (std::uint64_t bits = candidates[w] | excluded[w]; bits != 0 && !settled; bits &= bits - 1) {
                const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                settled = weigh(neighbourhood_.row(i));
            }
        }
        for (std::size_t x = 0; x < excluded_outside.size() && !settled; ++x) {
            settled = weigh(&excluded_rows_[excluded_outside[x] * words_]);
        }

        for (std::size_t w = 0; w < words_; ++w) branches[w] = candidates[w] & ~pivot_row[w];
        for_each_bit(branches, [&](std::size_t b) {
            const std::uint64_t* row = neighbourhood_.row(b);
            for (std::size_t w = 0; w < words_; ++w) {
                next_candidates[w] = candidates[w] & row[w];
                next_excluded[w] = excluded[w] & row[w];
            }
            next_outside.clear();
            for (const std::uint32_t x : excluded_outside) {
                if (test_bit(&excluded_rows_[x * words_], b)) next_outside.push_back(x);
            }
            clique_.push_back(static_cast<std::uint32_t>(b));
            if (!empty(next_candidates)) {
                search(depth + 1, visit, interrupt);
            } else if (empty(next_excluded) && next_outside.empty()) {
                report(visit);
            }
            clique_.pop_back();
            clear_bit(candidates, b);
            set_bit(excluded, b);
            return false;
        });
    }

    template <class Visit>
    void report(Visit& visit) {
        ascending_.assign(1, v_);
        for (const std::uint32_t i : clique_) ascending_.push_back(neighbourhood_.candidate(i));
        std::sort(ascending_.begin(), ascending_.end());
        visit(std::span<const std::uint32_t>(ascending_));
    }

    std::uint32_t v_ = 0;
    std::size_t words_ = 1;
    LaterNeighbourhood neighbourhood_;                     // the candidates and the rows of what they see
    std::vector<std::uint64_t> excluded_rows_;             // per kept earlier neighbour: the candidates it sees
    std::vector<std::uint64_t> sets_;                      // per depth: P, X within the candidates, branches
    std::vector<std::vector<std::uint32_t>> excluded_;     // per depth: kept earlier neighbours adjacent to R
    std::vector<std::uint32_t> clique_;                    // R minus v, as bit positions
    std::vector<std::uint32_t> ascending_;
};

}  // namespace detail

// The maximal cliques whose earliest vertex lies in first..last-1, each once, its vertices ascending,
// by earliest vertex; an isolated vertex is the clique {v}. `later` and `earlier` are the graph split by
// an acyclic orientation along ascending vertex ids (RankedGraph::later and its reverse_orientation; the
// degeneracy order bounds the later rows by d). The search from v takes v's later neighbours as
// candidates and its earlier ones as excluded, so it finds exactly the maximal cliques whose earliest
// vertex is v, over at most d candidates held as bit sets (LocalCliqueSearch); the searches are
// independent, so disjoint ranges of roots may run on different threads. Loading them costs O(m d) in
// all, as every row read beyond v's own is a later row.
template <class Visit>
void for_each_maximal_clique_from(const Adjacency& earlier, const Adjacency& later, std::uint32_t first,
                                  std::uint32_t last, Visit&& visit, const Interrupt& interrupt = {}) {
    detail::LocalCliqueSearch search;
    for (std::uint32_t v = first; v < last; ++v) {
        interrupt.tick();
        if (later.neighbours_of(v).empty()) {
            // {v} is maximal only when alone; otherwise every clique through v has an earlier vertex.
            if (earlier.neighbours_of(v).empty()) visit(std::span<const std::uint32_t>(&v, 1));
            continue;
        }
        search.load(earlier, later, v, interrupt);
        search.run(visit, interrupt);
    }
}

// Every maximal clique of the graph once, in ascending order of earliest vertex.
template <class Visit>
void for_each_maximal_clique(const Adjacency& earlier, const Adjacency& later,
                             Visit&& visit, const Interrupt& interrupt = {}) {
    for_each_maximal_clique_from(earlier, later, 0, later.vertex_count(), visit, interrupt);
}

}  // namespace facetry
