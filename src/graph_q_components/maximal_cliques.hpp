// Maximal cliques by Bron–Kerbosch with Tomita's pivot, started from every vertex in degeneracy order
// as Eppstein, Löffler and Strash describe it: O(d n 3^(d/3)) for a graph of degeneracy d, and each
// maximal clique is reported exactly once.
//
// One search extends a clique R by the candidates P (vertices adjacent to all of R that may still be
// added) while the excluded X (adjacent to all of R, already covered by earlier branches) proves
// maximality: R is maximal exactly when P and X are both empty. The pivot u of P ∪ X with the most
// neighbours in P spares the branches on P ∩ N(u): any maximal clique through one of them and not
// through u is found from a branch on a non-neighbour of u.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/degeneracy.hpp"
#include "graph_q_components/sorted_intersection.hpp"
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

// Every maximal clique of `graph` once, as ascending dense ids; an isolated vertex is the clique {v}.
// The search from v takes v's later neighbours in degeneracy order as candidates and its earlier ones
// as excluded, so it finds exactly the maximal cliques whose earliest vertex is v, with at most d
// candidates. Rows of `graph` must not list their own vertex (make_adjacency drops self-loops).
template <class Visit>
void for_each_maximal_clique(const Adjacency& graph, const DegeneracyOrder& order, Visit&& visit,
                             const Interrupt& interrupt = {}) {
    BronKerboschScratch scratch;
    std::vector<std::uint32_t> later, earlier;
    const auto neighbours_of = [&graph](std::uint32_t v) { return graph.neighbours_of(v); };
    for (const std::uint32_t v : order.order) {
        later.clear();
        earlier.clear();
        for (const std::uint32_t w : graph.neighbours_of(v)) {
            (order.rank[w] > order.rank[v] ? later : earlier).push_back(w);
        }
        const std::uint32_t base[] = {v};
        for_each_maximal_clique_extending(base, later, earlier, neighbours_of, visit, scratch, interrupt);
    }
}

}  // namespace facetry
