#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "brute_force.hpp"
#include "graph_q_components/levels_through_all_cliques.hpp"
#include "graph_q_components/q_connected_components.hpp"
#include "nested_levels.hpp"
#include "tunings.hpp"

namespace facetry {
namespace {

using Levels = NestedLevels<Vertex>;

// The order of components within a level is free; compare levels as sorted lists.
Levels sorted(Levels levels) {
    for (auto& level : levels) std::sort(level.begin(), level.end());
    return levels;
}
Levels sorted(const ComponentLevels& levels) { return sorted(nested(levels)); }

Adjacency with_isolated(std::vector<Edge> edges, std::vector<Vertex> isolated) {
    // Adds vertices without neighbours, which no edge list can produce.
    const Adjacency linked = make_adjacency(edges);
    Adjacency graph;
    graph.vertices = linked.vertices;
    graph.vertices.insert(graph.vertices.end(), isolated.begin(), isolated.end());
    std::sort(graph.vertices.begin(), graph.vertices.end());
    graph.offsets.push_back(0);
    for (const Vertex label : graph.vertices) {
        const auto at = std::lower_bound(linked.vertices.begin(), linked.vertices.end(), label);
        if (at != linked.vertices.end() && *at == label) {
            for (const std::uint32_t y : linked.neighbours_of(static_cast<std::uint32_t>(at - linked.vertices.begin()))) {
                const Vertex neighbour = linked.vertices[y];
                graph.neighbours.push_back(static_cast<std::uint32_t>(
                    std::lower_bound(graph.vertices.begin(), graph.vertices.end(), neighbour) - graph.vertices.begin()));
            }
        }
        graph.offsets.push_back(static_cast<std::uint32_t>(graph.neighbours.size()));
    }
    return graph;
}

struct ComponentsCase {
    std::string name;
    Adjacency graph;
    CliqueBound max_q;
    Levels expected;  // levels by q, components sorted
};

class FindAllQConnectedComponents : public testing::TestWithParam<ComponentsCase> {};

TEST_P(FindAllQConnectedComponents, ComponentsOfEveryLevel) {
    const ComponentsCase& c = GetParam();
    EXPECT_EQ(sorted(find_all_q_connected_components(c.graph, c.max_q)), c.expected);
}

constexpr std::uint32_t kHuge = std::numeric_limits<std::uint32_t>::max();
const std::vector<Edge> kTriangleAndTail{{1, 2}, {2, 3}, {1, 3}, {3, 4}};
const std::vector<Edge> kTriangle{{1, 2}, {2, 3}, {1, 3}};
const std::vector<Edge> kComplete4{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
const Levels kTriangleLevels{{{1, 2, 3}}, {{1, 2, 3}}, {{1, 2, 3}}};
const Levels kTriangleAndTailLevels{{{1, 2, 3, 4}}, {{1, 2, 3}, {3, 4}}, {{1, 2, 3}}};

std::vector<Edge> complete(Vertex n) {
    std::vector<Edge> edges;
    for (Vertex a = 1; a <= n; ++a) {
        for (Vertex b = a + 1; b <= n; ++b) edges.push_back({a, b});
    }
    return edges;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindAllQConnectedComponents,
    testing::Values(
        ComponentsCase{"Empty", make_adjacency({}), std::nullopt, {}},
        ComponentsCase{"EmptyMaxQZero", make_adjacency({}), 0, {}},
        ComponentsCase{"EmptyMaxQFive", make_adjacency({}), 5, {}},
        ComponentsCase{"IsolatedVertex", with_isolated({}, {7}), std::nullopt, {{{7}}}},
        ComponentsCase{"SelfLoopOnly", make_adjacency(std::vector<Edge>{{7, 7}}), std::nullopt, {{{7}}}},
        ComponentsCase{"OneEdge", make_adjacency(std::vector<Edge>{{1, 2}}), std::nullopt, {{{1, 2}}, {{1, 2}}}},
        ComponentsCase{"Path", make_adjacency(std::vector<Edge>{{1, 2}, {2, 3}}), std::nullopt,
                       {{{1, 2, 3}}, {{1, 2}, {2, 3}}}},
        ComponentsCase{"TriangleAndTail", make_adjacency(kTriangleAndTail), std::nullopt, kTriangleAndTailLevels},
        ComponentsCase{"TrianglesSharingAVertex",
                       make_adjacency(std::vector<Edge>{{1, 2}, {2, 3}, {1, 3}, {3, 4}, {4, 5}, {3, 5}}), std::nullopt,
                       {{{1, 2, 3, 4, 5}}, {{1, 2, 3}, {3, 4, 5}}, {{1, 2, 3}, {3, 4, 5}}}},
        ComponentsCase{"TriangleMaxQTwo", make_adjacency(kTriangle), 2, {{{1, 2, 3}}, {{1, 2}, {1, 3}, {2, 3}}}},
        ComponentsCase{"TriangleMaxQThree", make_adjacency(kTriangle), 3, kTriangleLevels},
        ComponentsCase{"TriangleMaxQLarge", make_adjacency(kTriangle), 100, kTriangleLevels},
        ComponentsCase{"TriangleMaxQHuge", make_adjacency(kTriangle), kHuge, kTriangleLevels},
        ComponentsCase{"MaxQZeroKeepsVerticesApart", make_adjacency(kTriangleAndTail), 0, {{{1}, {2}, {3}, {4}}}},
        ComponentsCase{"MaxQOneKeepsVerticesApart", make_adjacency(kTriangleAndTail), 1, {{{1}, {2}, {3}, {4}}}},
        ComponentsCase{"IsolatedVertexBesideEdges", with_isolated(kTriangleAndTail, {9}), std::nullopt,
                       {{{1, 2, 3, 4}, {9}}, {{1, 2, 3}, {3, 4}}, {{1, 2, 3}}}},
        ComponentsCase{"RepeatsAndSelfLoopsChangeNothing",
                       make_adjacency(std::vector<Edge>{{1, 2}, {2, 3}, {3, 1}, {2, 1}, {3, 3}, {3, 4}, {4, 3}, {1, 1}}),
                       std::nullopt, kTriangleAndTailLevels},
        ComponentsCase{"SparseLabels", make_adjacency(std::vector<Edge>{{5, 900}}), std::nullopt, {{{5, 900}}, {{5, 900}}}},
        ComponentsCase{"Complete4", make_adjacency(kComplete4), std::nullopt,
                       {{{1, 2, 3, 4}}, {{1, 2, 3, 4}}, {{1, 2, 3, 4}}, {{1, 2, 3, 4}}}},
        // A bound below the largest clique: the top level lists every bounded clique on its own,
        // the levels below are as without the bound.
        ComponentsCase{"Complete5MaxQThree", make_adjacency(complete(5)), 3,
                       {{{1, 2, 3, 4, 5}},
                        {{1, 2, 3, 4, 5}},
                        {{1, 2, 3}, {1, 2, 4}, {1, 2, 5}, {1, 3, 4}, {1, 3, 5},
                         {1, 4, 5}, {2, 3, 4}, {2, 3, 5}, {2, 4, 5}, {3, 4, 5}}}},
        // Two tetrahedra sharing a triangle are 2-near; a third one touching them only in an edge is not.
        ComponentsCase{"TetrahedraChain",
                       make_adjacency(std::vector<Edge>{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4},
                                                        {2, 5}, {3, 5}, {4, 5},
                                                        {4, 6}, {4, 7}, {5, 6}, {5, 7}, {6, 7}}),
                       std::nullopt,
                       {{{1, 2, 3, 4, 5, 6, 7}},
                        {{1, 2, 3, 4, 5, 6, 7}},
                        {{1, 2, 3, 4, 5}, {4, 5, 6, 7}},
                        {{1, 2, 3, 4}, {2, 3, 4, 5}, {4, 5, 6, 7}}}}),
    [](const testing::TestParamInfo<ComponentsCase>& param_info) { return param_info.param.name; });

// From the definitions alone: the simplices are the cliques with at most K vertices; at level q
// those with at least q + 1 vertices take part, and two are q-near when they share q + 1 vertices.
Levels by_definition(std::uint32_t n, const std::vector<std::vector<bool>>& adjacent, const std::vector<Vertex>& labels,
                     std::uint32_t bound) {
    std::vector<Edge> edges;
    for (std::uint32_t a = 0; a < n; ++a) {
        edges.push_back({labels[a], labels[a]});
        for (std::uint32_t b = a + 1; b < n; ++b) {
            if (adjacent[a][b]) edges.push_back({labels[a], labels[b]});
        }
    }
    return sorted(brute_force::graph_components(brute_force::small_graph(edges), bound));
}

TEST(FindAllQConnectedComponentsRandom, MatchesDefinitionOnSmallGraphs) {
    std::mt19937 rng(99);
    const CliqueBound bounds[] = {std::nullopt, 0, 1, 2, 3, 4, 5};
    for (int round = 0; round < 300; ++round) {
        const std::uint32_t n = 1 + static_cast<std::uint32_t>(round % 9);
        std::bernoulli_distribution coin(0.3 + 0.65 * (round % 5) / 4.0);
        std::vector<Vertex> labels(n);
        for (std::uint32_t v = 0; v < n; ++v) labels[v] = 1000 * (n - v);  // descending: dense order differs
        std::vector<std::vector<bool>> adjacent(n, std::vector<bool>(n, false));
        std::vector<Edge> edges;
        for (std::uint32_t v = 0; v < n; ++v) edges.push_back({labels[v], labels[v]});
        for (std::uint32_t a = 0; a < n; ++a) {
            for (std::uint32_t b = a + 1; b < n; ++b) {
                if (coin(rng)) {
                    adjacent[a][b] = adjacent[b][a] = true;
                    edges.push_back({labels[a], labels[b]});
                }
            }
        }
        const CliqueBound max_q = bounds[static_cast<std::size_t>(round) % std::size(bounds)];
        const std::uint32_t bound = max_q ? std::max(*max_q, 1u) : n;
        const Levels expected = by_definition(n, adjacent, labels, bound);
        // The entry picks its route by cost; every route and both extremes of every threshold are
        // checked on every graph.
        const Adjacency graph = make_adjacency(edges);
        for (const NamedTuning& named : graph_tunings()) {
            const TuningScope scope(named.tuning);
            ASSERT_EQ(sorted(find_all_q_connected_components(graph, max_q)), expected)
                << "round " << round << ", tuning " << named.name;
        }
        ASSERT_EQ(sorted(levels_through_all_cliques(graph, bound, {})), expected) << "round " << round;
        GraphComponentLevels through_edges = find_all_q_connected_components(edges, std::nullopt);
        ASSERT_EQ(through_edges.vertices, graph.vertices) << "round " << round;
        ASSERT_EQ(sorted(through_edges.levels), by_definition(n, adjacent, labels, n)) << "round " << round;
    }
}

ComponentLevels with_route(const Adjacency& graph, CliqueBound max_q, GraphRoute route, PlanLog* log = nullptr) {
    Tuning forced;
    forced.graph.route = route;
    const TuningScope scope(forced, log);
    return find_all_q_connected_components(graph, max_q);
}

// The Moon–Moser graph on `triples` triples: every two vertices of different triples adjacent, so
// 3^triples maximal cliques of `triples` vertices.
Adjacency moon_moser(Vertex triples) {
    std::vector<Edge> edges;
    for (Vertex u = 0; u < 3 * triples; ++u) {
        for (Vertex v = u + 1; v < 3 * triples; ++v) {
            if (u / 3 != v / 3) edges.push_back({u, v});
        }
    }
    return make_adjacency(edges);
}

TEST(FindAllQConnectedComponents, RoutesAgreeWhereTheEnumerationGivesUp) {
    // Five triples: 3^5 maximal cliques of 5 vertices, more incidences than the cliques of fewer than
    // 2 or 3 vertices, so at K = 3 the entry abandons the enumeration for the walk through all cliques.
    const Adjacency graph = moon_moser(5);
    PlanLog log;
    {
        const TuningScope scope(Tuning{}, &log);
        find_all_q_connected_components(graph, 3u);
    }
    ASSERT_EQ(log.graph.size(), 1u);
    EXPECT_TRUE(log.graph[0].over_budget) << describe(log);
    EXPECT_EQ(log.graph[0].route, GraphRoute::all_cliques);
    for (const CliqueBound max_q : {CliqueBound{2}, CliqueBound{3}, CliqueBound{}}) {
        EXPECT_EQ(sorted(find_all_q_connected_components(graph, max_q)), sorted(with_route(graph, max_q, GraphRoute::maximal_cliques)));
    }
}

// Graphs whose roots have more later neighbours than the walk intersects as lists, so that it runs over
// bit rows (of one and of two words) next to roots that it intersects as lists; the route through
// the maximal cliques, which shares no step with the walk, is the reference.
TEST(FindAllQConnectedComponents, WalkOverBitRowsAgreesWithTheMaximalCliques) {
    struct Shape {
        std::uint32_t n;
        double density;        // of a random graph, or 1 for a complete graph
        std::uint32_t missing;  // edges taken out of it at random: a near-complete graph has few maximal cliques
        CliqueBound max_q;
    };
    const Shape shapes[] = {{24, 0.8, 0, std::nullopt}, {40, 0.7, 0, 4}, {100, 0.3, 0, 4},
                            {75, 1, 8, 3}, {75, 1, 8, 4}, {70, 1, 3, 2}};
    std::mt19937 rng(41);
    for (const Shape& shape : shapes) {
        std::bernoulli_distribution coin(shape.density);
        std::vector<std::pair<Vertex, Vertex>> pairs;
        for (Vertex a = 0; a < shape.n; ++a) {
            for (Vertex b = a + 1; b < shape.n; ++b) {
                if (coin(rng)) pairs.emplace_back(a, b);
            }
        }
        std::shuffle(pairs.begin(), pairs.end(), rng);
        pairs.resize(pairs.size() - shape.missing);
        std::vector<Edge> edges;
        for (const auto& [a, b] : pairs) edges.push_back({7 * b + 3, 7 * a + 3});
        const Adjacency graph = make_adjacency(edges);
        EXPECT_EQ(sorted(with_route(graph, shape.max_q, GraphRoute::all_cliques)),
                  sorted(with_route(graph, shape.max_q, GraphRoute::maximal_cliques)))
            << shape.n << " vertices, density " << shape.density << ", " << shape.missing << " missing";
    }
    const Adjacency seven_triples = moon_moser(7);  // degree 18
    for (const CliqueBound max_q : {CliqueBound{3}, CliqueBound{4}, CliqueBound{}}) {
        EXPECT_EQ(sorted(with_route(seven_triples, max_q, GraphRoute::all_cliques)),
                  sorted(with_route(seven_triples, max_q, GraphRoute::maximal_cliques)));
    }
}

TEST(FindAllQConnectedComponents, InterruptAbandonsTheWork) {
    // Ten triples, 3^10 maximal cliques: enough work for several checks.
    const Adjacency graph = moon_moser(10);
    int checks = 0;
    const Interrupt interrupt([&] {
        if (++checks == 5) throw std::runtime_error("stop");
    });
    EXPECT_THROW(find_all_q_connected_components(graph, std::nullopt, interrupt), std::runtime_error);
    EXPECT_EQ(checks, 5);
}

}  // namespace
}  // namespace facetry
