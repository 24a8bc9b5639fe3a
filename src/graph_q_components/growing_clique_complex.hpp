// The q-components of a graph's clique complex, kept up to date while edges are added, over the
// graph's maximal cliques.
//
// What is kept. Let K be the clique size bound (unbounded: infinite). For every level q <= K - 2 the
// q-components are the classes of the maximal cliques with at least q + 1 vertices, two of them
// joined when they share q + 1 vertices, and a component's vertex set is the union of its cliques
// (every clique of q + 1..K vertices lies in a maximal one, and all of those inside one maximal clique
// are linked). Level K - 1 holds one component per K-clique, since two K-cliques share at most K - 1
// vertices. Levels q <= K - 2 keep one Dsu each over the cliques that were ever maximal.
//
// One edge {u, v} (as Das, Svendsen and Tirthapura maintain maximal cliques). The new maximal cliques
// are C = {u, v} + M for the maximal cliques M of the common neighbourhood N(u) ∩ N(v) (M empty when
// it is empty); the old maximal cliques that stop being maximal are exactly those equal to C - {u} or
// C - {v} for a new C. A clique that stops being maximal stays in the Dsus: the C holding it is
// joined with it at every level where it counts, so no component changes by its loss. For each new C
// of s vertices:
// - at every level q <= s - 2, C joins the components of an old maximal clique Y_u holding C - {v}
//   and of one Y_v holding C - {u} (each shares s - 1 >= q + 1 vertices with C). C lies in Y_u + {v},
//   so a component never gains a vertex without a merge: when Y_u and Y_v are already in one
//   component, it holds u and v and nothing changes;
// - at level s - 1 it is a component of its own (no other maximal clique has s vertices in common
//   with it);
// - with another new C' it is joined at level |C ∩ C'| - 1.
// No other union is needed. An old maximal clique X sharing q + 1 vertices with C misses u or v, say
// u; then X ∩ C lies in C - {u} ⊆ Y_v, so X and Y_v were already q-near. Two new cliques C, C' share
// {v} + (M ∩ M') through Y_v(C) and Y_v(C'), so they are joined through them at every level below
// |C ∩ C'| - 1, which leaves only that level. The partition of level q refines that of level q - 1
// and the vertex sets nest, so C's unions run from its top level down and stop at the first level
// where nothing changed. Among the new cliques, which all share u and v: level 1 joins them all;
// level 2 joins those through each common neighbour; above it, for few of them each pair directly,
// otherwise the flips among the maximal cliques M of the common neighbourhood (clique_flips.hpp),
// which link every two M, M' sharing t vertices through a path of M's sharing t each, so that a
// flip sharing c vertices joins its new cliques at level c + 1. A level stops taking flips once its
// new cliques are in one component.
//
// Cost of an edge: one pass over the rows of the common neighbours (edge_neighbourhood.hpp), the
// search for the new maximal cliques in the graph they induce, two greedy extensions per new clique
// (an AND of bit masks each) with a lookup by the order-free vertex-set hash, the unions down to the
// first level without a change, the flips where many new cliques share more than one common
// neighbour, and the vertex sets of the components that change (which the caller reports anyway);
// with a bound, the K-cliques through the edge. Memory: the maximal cliques with one element per
// level each, one Dsu entry per clique ever maximal, and the live components.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "graph_q_components/clique_flips.hpp"
#include "graph_q_components/clique_listing.hpp"
#include "graph_q_components/edge_neighbourhood.hpp"
#include "graph_q_components/level_components.hpp"
#include "graph_q_components/maximal_clique_table.hpp"
#include "graph_q_components/maximal_cliques.hpp"
#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

class GrowingCliqueComplex {
public:
    // Vertices are dense indices below `vertex_count`; none is present until an edge touches it.
    // Cliques have at most K vertices: K = max_q (0 counts as 1), unbounded when absent.
    GrowingCliqueComplex(std::uint32_t vertex_count, CliqueBound max_q);

    // Adds the edge {u, v} (u = v marks u present and adds no clique) and fills `changes`.
    void add_edge(std::uint32_t u, std::uint32_t v, ComponentChanges& changes, const Interrupt& interrupt = {});
    // The common neighbours of the last edge's ends (ascending) when it was new, else none: with the
    // ends, they hold every vertex of the cliques that edge brought, so every vertex an appeared
    // component holds beyond the components that went into it.
    std::span<const std::uint32_t> last_common_neighbours() const {
        return last_edge_new_ ? around_.common() : std::span<const std::uint32_t>{};
    }

private:
    // A new maximal clique of the current edge and the old maximal cliques holding it less v and less u.
    struct NewClique {
        std::uint32_t begin, end;      // its vertices in new_vertices_
        std::uint32_t locals_begin;    // its part beyond {u, v} in new_locals_ (end - begin - 2 local ids)
        std::uint32_t elements_begin;  // its elements in elements_
        std::uint64_t hash;            // set_hash of its vertices
        std::uint32_t holder_of_rest_u, holder_of_rest_v;  // slots in live_
    };

    void add_vertex(std::uint32_t x, ComponentChanges& changes);
    bool insert_edge(std::uint32_t u, std::uint32_t v);
    void report_lasting_cliques(std::uint32_t u, std::uint32_t v, ComponentChanges& changes,
                                const Interrupt& interrupt);
    void list_new_cliques(std::uint32_t u, std::uint32_t v, const Interrupt& interrupt);
    std::uint32_t holder(const NewClique& clique, std::uint32_t dropped, int side);
    void join_with_holders(const NewClique& clique, ComponentChanges& changes);
    void join_new_cliques(ComponentChanges& changes, const Interrupt& interrupt);
    void replace_maximal_cliques(const Interrupt& interrupt);
    std::span<const std::uint32_t> vertices_of(const NewClique& clique) const {
        return {new_vertices_.data() + clique.begin, new_vertices_.data() + clique.end};
    }
    std::span<const std::uint32_t> locals_of(const NewClique& clique) const {
        return {new_locals_.data() + clique.locals_begin, std::size_t{clique.end - clique.begin - 2}};
    }
    LevelComponents& level(std::size_t q);
    std::uint32_t joined_levels() const { return clique_bound_ - 1; }  // levels 0..K-2 by Dsu

    std::uint32_t clique_bound_;  // K; the largest 32-bit value when unbounded
    bool bounded_;
    bool last_edge_new_ = false;
    std::vector<bool> present_;
    std::vector<std::vector<std::uint32_t>> neighbours_;  // ascending, without self-loops
    MaximalCliqueTable live_;  // the maximal cliques, each with its element of every level q < min(s, K - 1)
    std::vector<LevelComponents> levels_;  // levels_[q] for q <= K - 2

    // Scratch of one edge, kept to avoid allocations.
    EdgeNeighbourhood around_;
    std::vector<std::uint32_t> all_locals_;  // 0..|P|-1
    std::vector<std::uint32_t> grown_, merged_, retired_, roots_;
    std::vector<std::uint32_t> new_vertices_, new_locals_;
    std::vector<NewClique> new_cliques_;
    std::vector<std::uint32_t> elements_;
    CliqueFlips flips_;
    std::vector<std::uint32_t> clique_through_;  // local id -> last new clique holding it, while joining
    BronKerboschScratch search_;
    Adjacency oriented_;  // the common neighbours' graph, edges from lower to higher local id
};

}  // namespace facetry
