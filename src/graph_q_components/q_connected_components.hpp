// find_all_q_connected_components: the q-connected components of a graph's clique complex, for every
// level.
//
// Computes: every clique of the graph with at most K vertices is a simplex (K = max_q, 0 counting as
// 1; no bound when absent), all of them and not only the maximal ones. Level q joins the cliques of
// at least q + 1 vertices that share q + 1 vertices; a component is the union of the vertex sets of
// one class. Levels run from 0 to m - 1 for the largest such clique size m; none for a graph
// without vertices.
//
// Orders. Guaranteed: levels ascend by q; the vertices of every component ascend. Unspecified: the
// order of the components within a level.
//
// Routes (GraphPlan, chosen by cost unless the tuning forces one; docs/design.rst has the table):
// - maximal cliques: Bron–Kerbosch with pivoting over the degeneracy order, O(m d + d n 3^(d/3)) for
//   degeneracy d, then the overlap engine over the cliques (join_overlapping_sets) and a read-out of
//   O(incidences) per level; with K below the clique number ω the top level K - 1 comes from the
//   listing of the K-cliques (kClist, O(K m (d / 2)^(K - 2))).
// - all cliques: every clique of at most K vertices walked with its facets, O(s) Dsu steps per clique
//   of s vertices (levels_through_all_cliques), for graphs whose cliques below K are few next to the
//   maximal cliques' incidences.
// Every route gives the same levels.
// Errors: SizeLimitExceeded past a 32-bit count (cliques, incidences, edges); the interrupt's exception.
// References: Eppstein, Löffler and Strash, "Listing all maximal cliques in sparse graphs in
// near-optimal time" (2010); Tomita, Tanaka and Takahashi (2006) for the pivot; Danisch, Balalau and
// Sozio, "Listing k-cliques in sparse real-world graphs" (2018); Matula and Beck (1983) for the
// degeneracy order.
#pragma once

#include <span>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

// Entry q holds the components of level q (the cliques of at least q + 1 vertices, joined when they
// share q + 1 vertices), each as the ascending union of its cliques' vertex labels; one entry per
// component, in unspecified order. Cliques have at most K vertices: K = max_q (0 counts as 1), or the
// vertex count when absent. Levels run from 0 to m - 1, m the size of the largest such clique.
//
// Through the maximal cliques: for q <= m - 2, and for q = m - 1 when K is at least the clique number
// ω, the components of level q are the classes of the maximal cliques of at least q + 1 vertices,
// joined when they share q + 1 vertices (every clique of q + 1..K vertices lies in a maximal one, the
// cliques inside one maximal clique are all linked through K-subsets that differ in one vertex, and
// two maximal cliques sharing q + 1 vertices share a clique of min(shared, K) vertices). When K < ω the
// top level K - 1 has one component per K-clique, as no two K-cliques share K vertices.
// Cost: the degeneracy order and orientation, O(n + m); the maximal-clique enumeration, O(m d +
// d n 3^(d/3)) for degeneracy d; the overlap engine over the cliques (join_overlapping_sets); the
// read-out, O(incidences) per level; and, when K < ω, the listing of the K-cliques.
// The route: through the maximal cliques as above, or walking every clique of at most K vertices
// (levels_through_all_cliques), chosen by a cost estimate (the cliques of fewer than K vertices,
// counted with a cap of four per maximal-clique incidence); every route gives the same levels. The
// plan (GraphPlan) follows the thread's tuning, which may force the route, and is logged to its
// scope (tuning.hpp).
ComponentLevels find_all_q_connected_components(const Adjacency& graph, CliqueBound max_q, const Interrupt& interrupt = {});

// The same for the graph of `edges` (make_adjacency), with the graph's vertex labels (ascending), among
// which are all that the components hold: the entry the binding calls, so the edges are relabelled once.
struct GraphComponentLevels {
    std::vector<Vertex> vertices;
    ComponentLevels levels;
};
GraphComponentLevels find_all_q_connected_components(std::span<const Edge> edges, CliqueBound max_q,
                                                     const Interrupt& interrupt = {});

}  // namespace facetry
