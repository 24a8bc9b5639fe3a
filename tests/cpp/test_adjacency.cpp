/*
 * Checks make_adjacency by turning its position-based rows back into a map from label to neighbour
 * labels and comparing that map with an expected one. The expected maps are written by hand for
 * small shapes and built edge by edge from sets for random edge lists. Rows are compared as
 * vectors, so a repeated or misplaced neighbour makes the comparison fail just as a missing one
 * does.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "graph_q_components/adjacency.hpp"

namespace facetry {
namespace {

using Rows = std::map<Vertex, std::vector<Vertex>>;  // label -> ascending neighbour labels

Rows rows_of(const Adjacency& graph) {
    // There is one offset per vertex and a closing one equal to the neighbour count. For an empty
    // graph that leaves the single offset 0, which back() below needs.
    EXPECT_EQ(graph.offsets.size(), graph.vertices.size() + 1);
    EXPECT_EQ(graph.offsets.back(), graph.neighbours.size());
    Rows rows;
    for (std::uint32_t x = 0; x < graph.vertex_count(); ++x) {
        // Taking the reference creates the row even when no neighbour follows, so a vertex with
        // only a self-loop shows up as {7, {}} instead of being absent.
        std::vector<Vertex>& row = rows[graph.vertices[x]];
        for (const std::uint32_t y : graph.neighbours_of(x)) row.push_back(graph.vertices[y]);
    }
    return rows;
}

struct AdjacencyCase {
    std::string name;
    std::vector<Edge> edges;
    Rows expected;
};

class MakeAdjacency : public testing::TestWithParam<AdjacencyCase> {};

TEST_P(MakeAdjacency, RecordsEachEdgeBothWays) {
    const AdjacencyCase& c = GetParam();
    const Adjacency graph = make_adjacency(c.edges);
    // The map in rows_of orders its keys itself and would hide unsorted vertices, so their order
    // is checked separately.
    EXPECT_TRUE(std::is_sorted(graph.vertices.begin(), graph.vertices.end()));
    EXPECT_EQ(rows_of(graph), c.expected);
}

// The largest label there is, where arithmetic such as label + 1 wraps to 0.
constexpr Vertex kTop = std::numeric_limits<Vertex>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, MakeAdjacency,
    testing::Values(
        AdjacencyCase{"Empty", {}, {}},
        AdjacencyCase{"OneEdge", {{1, 2}}, {{1, {2}}, {2, {1}}}},
        AdjacencyCase{"RepeatedAndReversed", {{2, 1}, {1, 2}, {2, 1}, {1, 2}}, {{1, {2}}, {2, {1}}}},
        AdjacencyCase{"SelfLoopAlone", {{7, 7}}, {{7, {}}}},
        AdjacencyCase{"SelfLoopTwice", {{7, 7}, {7, 7}}, {{7, {}}}},
        AdjacencyCase{"SelfLoopBesideEdges", {{3, 4}, {3, 3}, {4, 5}}, {{3, {4}}, {4, {3, 5}}, {5, {4}}}},
        AdjacencyCase{"SparseLabels", {{900, 5}}, {{5, {900}}, {900, {5}}}},
        AdjacencyCase{"ExtremeLabels", {{kTop, 0}, {0, 1}}, {{0, {1, kTop}}, {1, {0}}, {kTop, {0}}}},
        AdjacencyCase{"Star", {{10, 3}, {10, 1}, {10, 2}}, {{1, {10}}, {2, {10}}, {3, {10}}, {10, {1, 2, 3}}}}),
    [](const testing::TestParamInfo<AdjacencyCase>& param_info) { return param_info.param.name; });

TEST(MakeAdjacencyRandom, MatchesSetsBuiltEdgeByEdge) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        // The narrow range forces repeats: round 3 draws 153 edges over labels 0 to 4, which form
        // only 25 ordered pairs.
        std::uniform_int_distribution<Vertex> label(0, 1 + static_cast<Vertex>(round % 30));
        // Every fourth round gives rows of more than 32 entries, repeats among them (a row is sorted
        // by insertion up to 32 entries, by std::sort beyond).
        std::vector<Edge> edges(static_cast<std::size_t>(round % 40) + (round % 4 == 3 ? 150 : 0));
        // Small labels are relabelled through a table of label values, spread ones by sorting.
        const Vertex spread = round % 2 == 0 ? 1u : 1000u;
        std::map<Vertex, std::set<Vertex>> reference;
        for (Edge& e : edges) {
            e = {label(rng) * spread, label(rng) * spread};
            // A self-loop makes its vertex present and lists nothing.
            reference[e.u];
            reference[e.v];
            if (e.u != e.v) {
                reference[e.u].insert(e.v);
                reference[e.v].insert(e.u);
            }
        }
        Rows expected;
        // A std::set iterates in ascending order without repeats, the form a row must have.
        for (const auto& [v, neighbours] : reference) expected[v] = {neighbours.begin(), neighbours.end()};
        ASSERT_EQ(rows_of(make_adjacency(edges)), expected) << "round " << round;
    }
}

}  // namespace
}  // namespace facetry
