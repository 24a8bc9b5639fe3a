#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "brute_force.hpp"
#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/degeneracy.hpp"
#include "graph_q_components/maximal_cliques.hpp"
#include "lib/sorted_intersection.hpp"

namespace facetry {
namespace {

using Cliques = std::vector<std::vector<std::uint32_t>>;

// Each unordered pair u < v is drawn once and kept with probability p, so no edge between
// different vertices is listed twice.
std::vector<Edge> random_edges(std::mt19937& rng, std::uint32_t n, double p) {
    std::vector<Edge> edges;
    std::bernoulli_distribution keep(p);
    for (Vertex u = 0; u < n; ++u) {
        edges.push_back({u, u});  // every vertex present, some isolated
        for (Vertex v = u + 1; v < n; ++v) {
            if (keep(rng)) edges.push_back({u, v});
        }
    }
    return edges;
}

// Maximal cliques from the definition, as ascending dense ids.
Cliques brute_force_maximal_cliques(const Adjacency& graph) {
    std::vector<Edge> edges;
    for (std::uint32_t v = 0; v < graph.vertex_count(); ++v) {
        edges.push_back({v, v});  // dense ids as labels, every vertex present
        for (const std::uint32_t w : graph.neighbours_of(v)) edges.push_back({v, w});
    }
    Cliques found;
    for (const brute_force::Mask clique : brute_force::maximal_cliques(brute_force::small_graph(edges))) {
        std::vector<std::uint32_t>& members = found.emplace_back();
        for (std::uint32_t v = 0; v < graph.vertex_count(); ++v) {
            if (clique >> v & 1) members.push_back(v);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(DegeneracyOrder, LaterNeighboursAtMostTheDegeneracyAndCoreNumbersByPeeling) {
    std::mt19937 rng(3);
    for (int round = 0; round < 100; ++round) {
        // Edge probability cycles through 0.0, 0.1, up to 0.9, so every tenth round has no edges
        // between different vertices.
        const Adjacency graph = make_adjacency(random_edges(rng, 30, round % 10 / 10.0));
        const DegeneracyOrder order = degeneracy_order(graph);
        std::vector<std::uint32_t> sorted = order.order;
        std::sort(sorted.begin(), sorted.end());
        for (std::uint32_t v = 0; v < graph.vertex_count(); ++v) {
            // Sorting the order must give 0, 1, 2 and so on, which shows that no vertex is missing
            // or repeated. The next check shows that rank is the inverse of order.
            ASSERT_EQ(sorted[v], v);
            ASSERT_EQ(order.order[order.rank[v]], v);
        }
        // The degeneracy is the largest min-degree over all subgraphs, which the order attains:
        // some vertex has exactly `degeneracy` later neighbours and none has more.
        std::uint32_t most = 0;
        for (std::uint32_t v = 0; v < graph.vertex_count(); ++v) {
            std::uint32_t later = 0;
            for (const std::uint32_t w : graph.neighbours_of(v)) later += order.rank[w] > order.rank[v] ? 1u : 0u;
            most = std::max(most, later);
        }
        ASSERT_EQ(most, order.degeneracy);
        // The core number of v, by peeling: the largest k for which deleting vertices of fewer than k
        // remaining neighbours, again and again, keeps v.
        for (std::uint32_t k = 0; k <= order.degeneracy + 1; ++k) {
            std::vector<bool> kept(graph.vertex_count(), true);
            // A removal can push an earlier vertex below k, so sweeps repeat until one removes
            // nothing. For a triangle with one pendant vertex, k = 2 removes the pendant and keeps
            // the triangle, giving core numbers 1 and 2.
            for (bool changed = true; changed;) {
                changed = false;
                for (std::uint32_t v = 0; v < graph.vertex_count(); ++v) {
                    if (!kept[v]) continue;
                    std::uint32_t remaining = 0;
                    for (const std::uint32_t w : graph.neighbours_of(v)) remaining += kept[w] ? 1u : 0u;
                    if (remaining < k) {
                        kept[v] = false;
                        changed = true;
                    }
                }
            }
            for (std::uint32_t v = 0; v < graph.vertex_count(); ++v) {
                ASSERT_EQ(kept[v], order.core[v] >= k) << "vertex " << v << ", k = " << k << ", round " << round;
            }
        }
    }
}

TEST(MaximalCliques, AgreeWithTheDefinitionOnRandomGraphs) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 1 to 13 and probabilities from 0.1 to 0.9. As 13 and 9 share no factor,
        // every pairing occurs within 117 rounds, and brute force stays at 8191 subsets or fewer.
        const auto n = static_cast<std::uint32_t>(1 + round % 13);
        const Adjacency graph = make_adjacency(random_edges(rng, n, (round % 9 + 1) / 10.0));
        const RankedGraph ranked = rank_by_degeneracy(graph, degeneracy_order(graph));
        Cliques found;
        for_each_maximal_clique(reverse_orientation(ranked.later), ranked.later, [&](std::span<const std::uint32_t> clique) {
            // A failed assertion here returns from the lambda only, so the enumeration goes on
            // while the test is already marked as failed.
            ASSERT_TRUE(std::is_sorted(clique.begin(), clique.end()));
            std::vector<std::uint32_t>& dense = found.emplace_back();
            // Cliques arrive as ranks and are mapped back to the graph's own vertex numbers.
            // Ascending ranks need not give ascending vertices, hence the second sort.
            for (const std::uint32_t r : clique) dense.push_back(ranked.dense_of_rank[r]);
            std::sort(dense.begin(), dense.end());
        });
        std::sort(found.begin(), found.end());
        // Duplicates are not removed from found, so a clique reported twice fails just as a
        // missing one does.
        ASSERT_EQ(found, brute_force_maximal_cliques(graph)) << "round " << round;
    }
}

// The bit-set search against the list search, its reference, on graphs beyond brute force.
TEST(MaximalCliques, BitSetSearchAgreesWithTheListReference) {
    std::mt19937 rng(17);
    for (int round = 0; round < 16; ++round) {
        // Sparse graphs of up to 220 vertices, and denser ones of 70 to 85.
        const bool dense_round = round % 4 == 3;
        const auto n = static_cast<std::uint32_t>(dense_round ? 70 + 5 * (round / 4) : 40 + 12 * round);
        const Adjacency graph = make_adjacency(random_edges(rng, n, dense_round ? 0.5 : 0.15));
        const RankedGraph ranked = rank_by_degeneracy(graph, degeneracy_order(graph));
        Cliques by_bits, by_lists;
        for_each_maximal_clique(reverse_orientation(ranked.later), ranked.later, [&](std::span<const std::uint32_t> clique) {
            std::vector<std::uint32_t>& dense = by_bits.emplace_back();
            for (const std::uint32_t r : clique) dense.push_back(ranked.dense_of_rank[r]);
            std::sort(dense.begin(), dense.end());
        });
        std::vector<std::uint32_t> everyone(n);
        for (std::uint32_t v = 0; v < n; ++v) everyone[v] = v;
        BronKerboschScratch scratch;
        for_each_maximal_clique_extending(
            {}, everyone, {}, [&](std::uint32_t x) { return graph.neighbours_of(x); },
            [&](std::span<const std::uint32_t> clique) { by_lists.emplace_back(clique.begin(), clique.end()); }, scratch);
        std::sort(by_bits.begin(), by_bits.end());
        std::sort(by_lists.begin(), by_lists.end());
        ASSERT_EQ(by_bits, by_lists) << "round " << round;
    }
}

TEST(MaximalCliques, ExtendingABaseFindsTheCliquesThroughIt) {
    // The maximal cliques through an edge {u, v}: base {u, v}, candidates N(u) ∩ N(v).
    std::mt19937 rng(5);
    for (int round = 0; round < 100; ++round) {
        const Adjacency graph = make_adjacency(random_edges(rng, 11, 0.6));
        const Cliques all = brute_force_maximal_cliques(graph);
        // One scratch object serves every edge of the round, so state left over from an earlier
        // call would show up as a wrong result.
        BronKerboschScratch scratch;
        for (std::uint32_t u = 0; u < graph.vertex_count(); ++u) {
            for (const std::uint32_t v : graph.neighbours_of(u)) {
                // An edge appears in the rows of both its ends; this handles it from the smaller
                // end only.
                if (v < u) continue;
                std::vector<std::uint32_t> common;
                intersect_sorted(graph.neighbours_of(u), graph.neighbours_of(v), common);
                const std::uint32_t base[] = {u, v};
                Cliques found;
                for_each_maximal_clique_extending(
                    base, common, {}, [&](std::uint32_t x) { return graph.neighbours_of(x); },
                    [&](std::span<const std::uint32_t> clique) { found.emplace_back(clique.begin(), clique.end()); },
                    scratch);
                // Only the list is sorted, not the cliques within it, so each must be delivered in
                // ascending order with the base included. When u and v have no common neighbour,
                // the sole expected clique is {u, v}.
                std::sort(found.begin(), found.end());
                Cliques expected;
                for (const auto& clique : all) {
                    if (std::binary_search(clique.begin(), clique.end(), u) &&
                        std::binary_search(clique.begin(), clique.end(), v))
                        expected.push_back(clique);
                }
                ASSERT_EQ(found, expected);
            }
        }
    }
}

TEST(SortedIntersection, EveryStrategyAgreesWithTheStandardLibrary) {
    std::mt19937 rng(2);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint32_t> a, b, out, expected;
        std::uniform_int_distribution<std::uint32_t> value(0, 400);
        // Up to 6 values are drawn for a and up to 299 for b, which makes most pairs very uneven
        // in length. Both are empty in round 0.
        const auto la = static_cast<std::size_t>(round % 7), lb = static_cast<std::size_t>((round * 13) % 300);
        for (std::size_t i = 0; i < la; ++i) a.push_back(value(rng));
        for (std::size_t i = 0; i < lb; ++i) b.push_back(value(rng));
        for (auto* v : {&a, &b}) {
            std::sort(v->begin(), v->end());
            // Inputs must be strictly ascending sets, so repeated draws are dropped and the final
            // sizes can be smaller than la and lb.
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(expected));
        intersect_sorted(a, b, out);
        ASSERT_EQ(out, expected);
        // The same out is passed again without clearing, so the call has to replace old contents
        // rather than append. Swapping the arguments must not change the result.
        intersect_sorted(b, a, out);
        ASSERT_EQ(out, expected);
        ASSERT_EQ(count_shared_sorted(a, b), expected.size());
        ASSERT_EQ(count_shared_sorted(b, a), expected.size());
        ASSERT_EQ(includes_sorted(b, a), std::includes(b.begin(), b.end(), a.begin(), a.end()));
        // Every (1 + round % 40)-th entry of b lies inside it; adding a value b lacks breaks that.
        std::vector<std::uint32_t> inside;
        // Round 0 takes every entry of b, while round 3 takes indices 0, 4, 8 and so on.
        for (std::size_t i = 0; i < b.size(); i += 1 + static_cast<std::size_t>(round % 40)) inside.push_back(b[i]);
        ASSERT_TRUE(includes_sorted(b, inside));
        // 401 lies above the drawn range, so b never holds it and it lands at the end. The random
        // value can fall anywhere, and is skipped when b contains it.
        for (const std::uint32_t missing : {std::uint32_t{401}, value(rng)}) {
            if (std::binary_search(b.begin(), b.end(), missing)) continue;
            std::vector<std::uint32_t> not_inside = inside;
            not_inside.insert(std::lower_bound(not_inside.begin(), not_inside.end(), missing), missing);
            ASSERT_FALSE(includes_sorted(b, not_inside));
        }
    }
}

}  // namespace
}  // namespace facetry
