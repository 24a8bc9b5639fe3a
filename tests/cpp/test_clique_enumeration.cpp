#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "brute_force.hpp"
#include "graph_q_components/clique_enumeration.hpp"
#include "graph_q_components/clique_listing.hpp"
#include "lib/tuning.hpp"

namespace facetry {
namespace {

// Larger than any clique in these graphs, so as a bound it never cuts the walk short.
constexpr std::uint32_t kHuge = std::numeric_limits<std::uint32_t>::max();

using Mask = std::uint32_t;  // a vertex set over dense ids < 32

// The table in adjacent is symmetric and leaves out each vertex's own bit. Its index is the label
// and also the dense id in graph, because the labels are 0 to n - 1 with none absent.
struct RandomGraph {
    std::uint32_t n = 0;
    std::vector<Mask> adjacent;  // adjacent[v]: the neighbours of v
    Adjacency graph;
};

RandomGraph random_graph(std::mt19937& rng, std::uint32_t n, double density) {
    RandomGraph g{n, std::vector<Mask>(n, 0), {}};
    std::bernoulli_distribution coin(density);
    std::vector<Edge> edges;
    // A self-loop adds a vertex but no neighbour. Without these, an isolated vertex would be
    // dropped and the dense ids after it would no longer match the bits in the masks.
    for (Vertex v = 0; v < n; ++v) edges.push_back({v, v});  // every vertex present
    for (Vertex a = 0; a < n; ++a) {
        for (Vertex b = a + 1; b < n; ++b) {
            if (!coin(rng)) continue;
            g.adjacent[a] |= 1u << b;
            g.adjacent[b] |= 1u << a;
            edges.push_back({b, a});
        }
    }
    g.graph = make_adjacency(edges);
    return g;
}

std::vector<Mask> cliques_up_to(const RandomGraph& g, std::uint32_t bound) {
    std::vector<Edge> edges;
    for (Vertex a = 0; a < g.n; ++a) {
        edges.push_back({a, a});
        for (Vertex b = a + 1; b < g.n; ++b) {
            if (g.adjacent[a] >> b & 1) edges.push_back({a, b});
        }
    }
    std::vector<Mask> cliques;
    for (const brute_force::Mask c : brute_force::cliques_up_to(brute_force::small_graph(edges), bound)) {
        cliques.push_back(static_cast<Mask>(c));
    }
    return cliques;
}

// The dense vertex set of a face, through the ranks its tree records.
Mask face_mask(const CliqueTree& tree, const RankedGraph& ranked, std::size_t vertex_count, std::uint32_t id) {
    Mask mask = 0;
    tree.for_each_vertex(vertex_count, id, [&](std::uint32_t r) { mask |= 1u << ranked.dense_of_rank[r]; });
    return mask;
}

// Both orientations: each edge once per direction, rows ascending, later rows no longer than the
// degeneracy, and every rank keeping its vertex's label; the later rows are gathered in blocks of
// ranks on worker threads (the threshold at 0 splits even these graphs) and come out the same.
TEST(RankByDegeneracy, EachEdgeOnceEachWayRowsAscendingAndFewerThanTheDegeneracyAllows) {
    std::mt19937 rng(7);
    for (int round = 0; round < 100; ++round) {
        const RandomGraph g = random_graph(rng, 1 + static_cast<std::uint32_t>(round % 14), 0.1 + 0.08 * (round % 10));
        const DegeneracyOrder order = degeneracy_order(g.graph);
        const RankedGraph ranked = rank_by_degeneracy(g.graph, order);
        for (const std::uint32_t threads : {2u, 8u}) {
            Tuning tuning;
            tuning.threads = {threads, 0};
            const TuningScope scope(tuning);
            const RankedGraph split = rank_by_degeneracy(g.graph, order);
            ASSERT_EQ(split.later.offsets, ranked.later.offsets);
            ASSERT_EQ(split.later.neighbours, ranked.later.neighbours) << "round " << round << ", " << threads << " threads";
        }
        const Adjacency earlier = reverse_orientation(ranked.later);
        ASSERT_EQ(ranked.later.vertex_count(), g.n);
        ASSERT_EQ(earlier.vertex_count(), g.n);
        ASSERT_EQ(ranked.dense_of_rank, order.order);
        for (std::uint32_t r = 0; r < g.n; ++r) {
            ASSERT_EQ(ranked.later.vertices[r], g.graph.vertices[ranked.dense_of_rank[r]]);
            ASSERT_EQ(earlier.vertices[r], ranked.later.vertices[r]);
        }
        std::vector<Mask> later_seen(g.n, 0), earlier_seen(g.n, 0);
        for (std::uint32_t r = 0; r < g.n; ++r) {
            const auto row = ranked.later.neighbours_of(r);
            ASSERT_LE(row.size(), order.degeneracy);
            ASSERT_TRUE(std::is_sorted(row.begin(), row.end()));
            for (const std::uint32_t later : row) {
                ASSERT_GT(later, r);
                later_seen[ranked.dense_of_rank[r]] |= 1u << ranked.dense_of_rank[later];
                later_seen[ranked.dense_of_rank[later]] |= 1u << ranked.dense_of_rank[r];
            }
            const auto back = earlier.neighbours_of(r);
            ASSERT_TRUE(std::is_sorted(back.begin(), back.end()));
            for (const std::uint32_t before : back) {
                ASSERT_LT(before, r);
                earlier_seen[ranked.dense_of_rank[r]] |= 1u << ranked.dense_of_rank[before];
                earlier_seen[ranked.dense_of_rank[before]] |= 1u << ranked.dense_of_rank[r];
            }
        }
        ASSERT_EQ(ranked.later.neighbours.size(), earlier.neighbours.size());
        ASSERT_EQ(later_seen, g.adjacent) << "round " << round;
        ASSERT_EQ(earlier_seen, g.adjacent) << "round " << round;
    }
}

// Every clique of 2..K vertices is handed over once, with facet ids that name the right vertex sets,
// and the tree holds every clique of 1..K-1 vertices once.
TEST(ForEachCliqueWithFacets, EveryCliqueOnceWithItsFacets) {
    std::mt19937 rng(2024);
    // Bound 1 permits no clique with an edge and bound 2 only the edges themselves. The 7 bounds
    // and 13 graph sizes cycle together every 91 rounds, so 210 rounds pair each bound with each
    // size at least twice.
    const std::uint32_t bounds[] = {1, 2, 3, 4, 5, 7, kHuge};
    for (int round = 0; round < 210; ++round) {
        const std::uint32_t n = 1 + static_cast<std::uint32_t>(round % 13);
        const RandomGraph g = random_graph(rng, n, 0.2 + 0.75 * (round % 6) / 5.0);
        const std::uint32_t bound = bounds[static_cast<std::size_t>(round) % std::size(bounds)];
        const RankedGraph ranked = rank_by_degeneracy(g.graph, degeneracy_order(g.graph));

        CliqueTree tree;
        std::vector<Mask> handed;
        // One call hands over a face of s vertices, as path and as id in the tree, with the
        // candidates that each extend it to a clique of s + 1 vertices. A failing ASSERT in the
        // lambda returns from that call only; the walk itself carries on.
        for_each_clique_with_facets(ranked.later, bound, tree, [&](std::size_t s, std::uint32_t id,
                                                             std::span<const std::uint32_t> path,
                                                             std::span<const std::uint32_t> candidates,
                                                             std::span<const std::uint32_t> child_facets) {
            ASSERT_EQ(path.size(), s);
            ASSERT_TRUE(std::is_sorted(path.begin(), path.end()));
            ASSERT_FALSE(candidates.empty());
            // Candidates rank after the whole path, so a clique is built in one order only, by
            // ascending rank, and is not met again through another of its faces.
            ASSERT_GT(candidates.front(), path.back());
            ASSERT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
            // The table has a row for each path vertex left out and a column for each candidate.
            // With s = 2 and 3 candidates, leaving out path[1] from the child of candidates[2] is
            // entry 1 * 3 + 2 = 5 of 6.
            ASSERT_EQ(child_facets.size(), s * candidates.size());
            Mask parent = 0;
            for (const std::uint32_t r : path) parent |= 1u << ranked.dense_of_rank[r];
            ASSERT_EQ(face_mask(tree, ranked, s, id), parent);
            for (std::size_t j = 0; j < candidates.size(); ++j) {
                const Mask child = parent | 1u << ranked.dense_of_rank[candidates[j]];
                handed.push_back(child);
                for (std::size_t i = 0; i < s; ++i) {
                    // The child has s + 1 vertices, so its facets have s and are looked up with
                    // that count. The facet without the candidate is the parent, already named by
                    // id, and has no entry in the table.
                    const Mask facet = child & ~(1u << ranked.dense_of_rank[path[i]]);
                    ASSERT_EQ(face_mask(tree, ranked, s, child_facets[i * candidates.size() + j]), facet)
                        << "round " << round;
                }
            }
        });

        std::vector<Mask> expected_handed, expected_faces, faces;
        for (const Mask c : cliques_up_to(g, bound)) {
            // A single vertex is never handed over, since a handed clique is a path plus a
            // candidate.
            if (std::popcount(c) >= 2) expected_handed.push_back(c);
            // The vertices are faces whatever the bound.
            if (static_cast<std::uint32_t>(std::popcount(c)) < std::max(bound, 2u)) expected_faces.push_back(c);
        }
        // Layer s holds the faces of s vertices, so the layer index is also the vertex count that
        // face_mask needs.
        for (std::size_t s = 1; s < tree.layers.size(); ++s) {
            for (std::uint32_t id = 0; id < tree.layers[s].size(); ++id) faces.push_back(face_mask(tree, ranked, s, id));
        }
        // The walk goes by rank and the reference by mask value, so both sides are sorted. Repeats
        // are kept, so a clique handed over twice still makes the vectors differ.
        std::sort(handed.begin(), handed.end());
        std::sort(faces.begin(), faces.end());
        std::sort(expected_handed.begin(), expected_handed.end());
        std::sort(expected_faces.begin(), expected_faces.end());
        ASSERT_EQ(handed, expected_handed) << "round " << round;
        ASSERT_EQ(faces, expected_faces) << "round " << round;
    }
}

// The walk with facets against the plain listing of the k-cliques, its reference, on graphs beyond
// brute force.
TEST(ForEachCliqueWithFacets, HandsOverTheCliquesThatTheListingReferenceFinds) {
    std::mt19937 rng(99);
    for (int round = 0; round < 12; ++round) {
        const std::uint32_t n = 30 + 10 * static_cast<std::uint32_t>(round);
        std::bernoulli_distribution coin(round % 2 == 0 ? 0.1 : 0.3);
        std::vector<Edge> edges;
        for (Vertex a = 0; a < n; ++a) {
            for (Vertex b = a + 1; b < n; ++b) {
                if (coin(rng)) edges.push_back({a, b});
            }
        }
        const Adjacency graph = make_adjacency(edges);
        const RankedGraph ranked = rank_by_degeneracy(graph, degeneracy_order(graph));
        const std::uint32_t bound = 2 + static_cast<std::uint32_t>(round % 4);
        std::vector<std::vector<std::vector<std::uint32_t>>> walked(bound + 1), listed(bound + 1);
        CliqueTree tree;
        for_each_clique_with_facets(ranked.later, bound, tree, [&](std::size_t s, std::uint32_t,
                                                             std::span<const std::uint32_t> path,
                                                             std::span<const std::uint32_t> candidates,
                                                             std::span<const std::uint32_t>) {
            for (const std::uint32_t u : candidates) {
                std::vector<std::uint32_t>& clique = walked[s + 1].emplace_back(path.begin(), path.end());
                clique.push_back(u);
                std::sort(clique.begin(), clique.end());
            }
        });
        for (std::uint32_t k = 2; k <= bound; ++k) {
            for_each_clique_of_size(ranked.later, k, [&](std::span<const std::uint32_t> clique) {
                std::vector<std::uint32_t>& sorted = listed[k].emplace_back(clique.begin(), clique.end());
                std::sort(sorted.begin(), sorted.end());
            });
            std::sort(walked[k].begin(), walked[k].end());
            std::sort(listed[k].begin(), listed[k].end());
            ASSERT_EQ(walked[k], listed[k]) << "round " << round << ", k = " << k;
        }
    }
}

TEST(ForEachCliqueWithFacets, InterruptAbandonsTheWork) {
    // K16 has 2^16 - 1 cliques, so the check runs several times before the walk ends.
    std::vector<Edge> edges;
    for (Vertex a = 0; a < 16; ++a) {
        for (Vertex b = a + 1; b < 16; ++b) edges.push_back({a, b});
    }
    const Adjacency graph = make_adjacency(edges);
    const RankedGraph ranked = rank_by_degeneracy(graph, degeneracy_order(graph));
    int checks = 0;
    // The first check lets the walk go on and the second throws. The count staying at 2 shows that
    // no further check ran once the exception was on its way out.
    const Interrupt interrupt([&] {
        if (++checks == 2) throw std::runtime_error("stop");
    });
    CliqueTree tree;
    EXPECT_THROW(for_each_clique_with_facets(ranked.later, kHuge, tree, [](auto&&...) {}, interrupt), std::runtime_error);
    EXPECT_EQ(checks, 2);
}

}  // namespace
}  // namespace facetry
