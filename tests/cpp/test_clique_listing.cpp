#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "graph_q_components/clique_listing.hpp"
#include "graph_q_components/degeneracy.hpp"
#include "lib/tuning.hpp"

namespace facetry {
namespace {

struct CountedGraph {
    std::vector<std::vector<bool>> adjacent;
    Adjacency oriented;  // along the degeneracy order
};

// A random graph on n vertices, every one present; n above 65 gives searches of more than one word.
CountedGraph random_graph(std::mt19937& rng, std::uint32_t n, double density) {
    CountedGraph g{std::vector<std::vector<bool>>(n, std::vector<bool>(n, false)), {}};
    std::bernoulli_distribution coin(density);
    std::vector<Edge> edges;
    for (Vertex v = 0; v < n; ++v) edges.push_back({v, v});
    for (Vertex a = 0; a < n; ++a) {
        for (Vertex b = a + 1; b < n; ++b) {
            if (!coin(rng)) continue;
            g.adjacent[a][b] = g.adjacent[b][a] = true;
            edges.push_back({a, b});
        }
    }
    const Adjacency graph = make_adjacency(edges);
    g.oriented = rank_by_degeneracy(graph, degeneracy_order(graph)).later;
    return g;
}

// The cliques of 1 to k <= 4 vertices by vertex count (entry s - 1 for s), by trying every vertex set.
std::vector<std::uint64_t> brute_force_count(const CountedGraph& g, std::uint32_t k) {
    const auto n = static_cast<std::uint32_t>(g.adjacent.size());
    const auto& adj = g.adjacent;
    std::vector<std::uint64_t> count(std::min(k, n), 0);
    for (std::uint32_t a = 0; a < n; ++a) {
        ++count[0];
        for (std::uint32_t b = a + 1; b < n && k >= 2; ++b) {
            if (!adj[a][b]) continue;
            ++count[1];
            for (std::uint32_t c = b + 1; c < n && k >= 3; ++c) {
                if (!adj[a][c] || !adj[b][c]) continue;
                ++count[2];
                for (std::uint32_t d = c + 1; d < n && k >= 4; ++d) count[3] += adj[a][d] && adj[b][d] && adj[c][d];
            }
        }
    }
    return count;
}

// The roots are counted in blocks on worker threads (with the threshold at 0 even these small graphs
// split into many), and a total past the cap is the same at every count.
TEST(CountCliquesUpTo, AgreesWithTheDefinitionAndStopsJustAboveTheCapAtAnyThreadCount) {
    std::mt19937 rng(19);
    // (vertices, density): sparse and dense, with later rows of up to 2 words on the larger graphs
    const std::vector<std::pair<std::uint32_t, double>> shapes{{1, 0.0}, {12, 0.3}, {30, 0.8}, {70, 0.95},
                                                                {90, 0.9}, {130, 0.75}, {40, 1.0}};
    for (const auto& [n, density] : shapes) {
        const CountedGraph g = random_graph(rng, n, density);
        for (const std::uint32_t threads : {1u, 2u, 8u}) {
            Tuning tuning;
            tuning.threads = {threads, 0};
            const TuningScope scope(tuning);
            for (std::uint32_t k = 1; k <= 4; ++k) {
                std::vector<std::uint64_t> by_size = brute_force_count(g, k);
                const std::uint64_t expected = std::accumulate(by_size.begin(), by_size.end(), std::uint64_t{0});
                // The sizes stop one past the longest row: no clique is larger.
                std::size_t longest_row = 0;
                for (Vertex v = 0; v < n; ++v) longest_row = std::max(longest_row, g.oriented.neighbours_of(v).size());
                const std::size_t sizes = std::min(by_size.size(), longest_row + 1);
                for (std::size_t s = sizes; s < by_size.size(); ++s) ASSERT_EQ(by_size[s], 0u);
                by_size.resize(sizes);
                const std::uint64_t none = ~std::uint64_t{0} - 1;
                const CliqueCount uncapped = count_cliques_up_to(g.oriented, k, none);
                EXPECT_EQ(uncapped.total, expected) << n << " vertices, k = " << k << ", " << threads << " threads";
                EXPECT_EQ(uncapped.by_size, by_size) << n << " vertices, k = " << k << ", " << threads << " threads";
                EXPECT_EQ(count_cliques_up_to(g.oriented, k, expected).by_size, by_size);
                EXPECT_EQ(count_cliques_up_to(g.oriented, k, expected - 1).total, expected);  // cap + 1
                EXPECT_EQ(count_cliques_up_to(g.oriented, k, expected / 2).total, expected / 2 + 1);
            }
        }
    }
}

TEST(CountCliquesUpTo, CompleteGraphBeyondOneWordCountsEverySubset) {
    // Up to every size K_70 has 2^70 - 1 cliques; the cap stops the count long before.
    std::vector<Edge> edges;
    for (Vertex a = 0; a < 70; ++a) {
        for (Vertex b = a + 1; b < 70; ++b) edges.push_back({a, b});
    }
    const Adjacency graph = make_adjacency(edges);
    const Adjacency oriented = rank_by_degeneracy(graph, degeneracy_order(graph)).later;
    // Up to 3 vertices: 70 + C(70, 2) + C(70, 3).
    EXPECT_EQ(count_cliques_up_to(oriented, 3, 1u << 30).by_size, (std::vector<std::uint64_t>{70u, 2415u, 54740u}));
    EXPECT_EQ(count_cliques_up_to(oriented, 70, 1000000).total, 1000001u);
}

}  // namespace
}  // namespace facetry
