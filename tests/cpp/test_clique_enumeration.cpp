#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "graph_q_components/clique_enumeration.hpp"

namespace facetry {
namespace {

// Registered cliques in id order, as labels.
std::vector<Clique> registered(const Adjacency& graph, const CliqueManager& registry) {
    std::vector<Clique> cliques;
    for (CliqueId id = 0; id < registry.size(); ++id) {
        Clique& c = cliques.emplace_back();
        for (const Vertex dense : registry.clique(id)) c.push_back(graph.vertices[dense]);
    }
    return cliques;
}

Adjacency isolated(std::vector<Vertex> labels) {
    Adjacency graph;
    graph.vertices = std::move(labels);
    graph.offsets.assign(graph.vertices.size() + 1, 0);
    return graph;
}

struct EnumerationCase {
    std::string name;
    Adjacency graph;
    std::uint32_t bound;
    std::vector<Clique> expected;  // in id order
    std::uint32_t top;
};

class EnumerateCliques : public testing::TestWithParam<EnumerationCase> {};

TEST_P(EnumerateCliques, RegistersCliquesSizeBySize) {
    const EnumerationCase& c = GetParam();
    CliqueManager registry;
    EXPECT_EQ(enumerate_cliques(c.graph, c.bound, registry), c.top);
    EXPECT_EQ(registered(c.graph, registry), c.expected);
}

const Adjacency kTriangle = make_adjacency(std::vector<Edge>{{1, 2}, {2, 3}, {1, 3}});
const Adjacency kComplete4 = make_adjacency(std::vector<Edge>{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}});
const std::vector<Clique> kComplete4Cliques{{1},       {2},       {3},       {4},       {1, 2},
                                            {1, 3},    {1, 4},    {2, 3},    {2, 4},    {3, 4},
                                            {1, 2, 3}, {1, 2, 4}, {1, 3, 4}, {2, 3, 4}, {1, 2, 3, 4}};
constexpr std::uint32_t kHuge = std::numeric_limits<std::uint32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, EnumerateCliques,
    testing::Values(
        EnumerationCase{"Empty", Adjacency{{}, {0}, {}}, 5, {}, 0},
        EnumerationCase{"TwoIsolated", isolated({1, 2}), 5, {{1}, {2}}, 1},
        EnumerationCase{"TriangleK3", kTriangle, 3, {{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}, {1, 2, 3}}, 3},
        EnumerationCase{"TriangleK2", kTriangle, 2, {{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}}, 2},
        EnumerationCase{"TriangleK1", kTriangle, 1, {{1}, {2}, {3}}, 1},
        EnumerationCase{"SingletonsAscendingWhateverTheEdgeOrder",
                        make_adjacency(std::vector<Edge>{{30, 20}, {20, 10}}), 1, {{10}, {20}, {30}}, 1},
        EnumerationCase{"Complete4K4", kComplete4, 4, kComplete4Cliques, 4},
        EnumerationCase{"Complete4K1000", kComplete4, 1000, kComplete4Cliques, 4},
        EnumerationCase{"Complete4KHuge", kComplete4, kHuge, kComplete4Cliques, 4},
        EnumerationCase{"PathK3", make_adjacency(std::vector<Edge>{{1, 2}, {2, 3}}), 3, {{1}, {2}, {3}, {1, 2}, {2, 3}}, 2},
        EnumerationCase{"SelfLoopOnly", make_adjacency(std::vector<Edge>{{4, 4}}), 3, {{4}}, 1},
        EnumerationCase{"SelfLoopsNeverExtend", make_adjacency(std::vector<Edge>{{1, 1}, {1, 2}, {2, 2}}), kHuge,
                        {{1}, {2}, {1, 2}}, 2}),
    [](const testing::TestParamInfo<EnumerationCase>& param_info) { return param_info.param.name; });

bool is_clique(const std::vector<std::vector<bool>>& adjacent, std::uint32_t mask) {
    for (std::uint32_t a = 0; a < adjacent.size(); ++a) {
        for (std::uint32_t b = a + 1; b < adjacent.size(); ++b) {
            if ((mask >> a & 1) && (mask >> b & 1) && !adjacent[a][b]) return false;
        }
    }
    return true;
}

TEST(EnumerateCliquesRandom, EveryCliqueOnceBySizeThenLexicographically) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 150; ++round) {
        const std::uint32_t n = 1 + static_cast<std::uint32_t>(round % 10);
        const double density = 0.2 + 0.7 * (round % 7) / 6.0;
        std::bernoulli_distribution coin(density);
        std::vector<std::vector<bool>> adjacent(n, std::vector<bool>(n, false));
        std::vector<Edge> edges;
        for (Vertex v = 0; v < n; ++v) edges.push_back({v * 7 + 3, v * 7 + 3});  // every vertex present
        for (std::uint32_t a = 0; a < n; ++a) {
            for (std::uint32_t b = a + 1; b < n; ++b) {
                if (coin(rng)) {
                    adjacent[a][b] = adjacent[b][a] = true;
                    edges.push_back({b * 7 + 3, a * 7 + 3});
                }
            }
        }
        const std::uint32_t bound = 1 + static_cast<std::uint32_t>(round % 5);

        std::vector<Clique> expected;
        for (std::uint32_t mask = 1; mask < (1u << n); ++mask) {
            if (static_cast<std::uint32_t>(std::popcount(mask)) > bound || !is_clique(adjacent, mask)) continue;
            Clique& c = expected.emplace_back();
            for (std::uint32_t v = 0; v < n; ++v) {
                if (mask >> v & 1) c.push_back(v * 7 + 3);
            }
        }
        std::sort(expected.begin(), expected.end(), [](const Clique& a, const Clique& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        std::uint32_t top = 0;
        for (const Clique& c : expected) top = std::max(top, static_cast<std::uint32_t>(c.size()));

        const Adjacency graph = make_adjacency(edges);
        CliqueManager registry;
        ASSERT_EQ(enumerate_cliques(graph, bound, registry), top) << "round " << round;
        ASSERT_EQ(registered(graph, registry), expected) << "round " << round;
    }
}

TEST(EnumerateCliques, InterruptAbandonsTheWork) {
    // K16 has 2^16 - 1 cliques, so the check runs several times before enumeration ends.
    std::vector<Edge> edges;
    for (Vertex a = 0; a < 16; ++a) {
        for (Vertex b = a + 1; b < 16; ++b) edges.push_back({a, b});
    }
    const Adjacency graph = make_adjacency(edges);
    CliqueManager registry;
    int checks = 0;
    const Interrupt interrupt([&] {
        if (++checks == 2) throw std::runtime_error("stop");
    });
    EXPECT_THROW(enumerate_cliques(graph, kHuge, registry, interrupt), std::runtime_error);
    EXPECT_EQ(checks, 2);
}

}  // namespace
}  // namespace facetry
