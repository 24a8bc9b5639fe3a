// The complex kept up to date edge by edge must hold, after every edge, exactly the components that a
// recomputation of the whole graph finds; the reported changes are replayed on a multiset of keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "graph_q_components/adjacency.hpp"
#include "graph_q_components/growing_clique_complex.hpp"
#include "graph_q_components/q_connected_components.hpp"
#include "tunings.hpp"

namespace facetry {
namespace {

using KeyCounts = std::map<std::pair<Level, std::vector<std::uint32_t>>, int>;

KeyCounts recomputed(const std::vector<Edge>& edges, CliqueBound max_q) {
    KeyCounts counts;
    const ComponentLevels levels = find_all_q_connected_components(make_adjacency(edges), max_q);
    for (std::size_t q = 0; q < levels.size(); ++q) {
        for (const auto component : levels[q]) ++counts[{static_cast<Level>(q), {component.begin(), component.end()}}];
    }
    return counts;
}

// Each vanished component lies in the appeared one it is said to have gone into, at its level.
void replay(const ComponentChanges& changes, KeyCounts& counts) {
    ASSERT_EQ(changes.vanished_into.size(), changes.vanished.size());
    for (std::size_t i = 0; i < changes.vanished.size(); ++i) {
        ASSERT_LT(changes.vanished_into[i], changes.appeared.size());
        const ComponentKey& part = changes.vanished[i];
        const ComponentKey& whole = changes.appeared[changes.vanished_into[i]];
        EXPECT_EQ(part.q, whole.q);
        EXPECT_TRUE(std::includes(whole.vertices.begin(), whole.vertices.end(), part.vertices.begin(), part.vertices.end()));
    }
    for (const ComponentKey& key : changes.vanished) {
        auto it = counts.find({key.q, key.vertices});
        ASSERT_NE(it, counts.end()) << "a vanished component was not present";
        if (--it->second == 0) counts.erase(it);
    }
    for (const ComponentKey& key : changes.appeared) ++counts[{key.q, key.vertices}];
    for (const ComponentKey& key : changes.lasting) ++counts[{key.q, key.vertices}];
}

// Small sparse graphs reach every branch of the bookkeeping; dense ones on a dozen vertices have many
// maximal cliques per edge, sharing vertices in every way, which is what the unions among new cliques
// and the greedy holders of C - {u} and C - {v} must get right.
TEST(GrowingCliqueComplex, MatchesRecomputationAfterEveryEdge) {
    struct Shape {
        std::uint32_t max_vertices, max_edges, trials;
    };
    std::mt19937 engine(20261220);
    auto random = [&] { return static_cast<std::uint32_t>(engine()); };
    for (const Shape shape : {Shape{8, 24, 300}, Shape{13, 70, 150}}) {
        for (std::uint32_t trial = 0; trial < shape.trials; ++trial) {
            const std::uint32_t n = 1 + random() % shape.max_vertices;
            const std::uint32_t edge_count = random() % shape.max_edges;
            const CliqueBound max_q = random() % 3 == 0 ? CliqueBound{} : CliqueBound{random() % 7};
            // Every few trials with the thresholds at an extreme.
            const std::vector<NamedTuning> tunings = extreme_tunings();
            const TuningScope scope(tunings[trial % tunings.size()].tuning);
            GrowingCliqueComplex complex(n, max_q);
            ComponentChanges changes;
            KeyCounts replayed;
            std::vector<Edge> edges;
            for (std::uint32_t i = 0; i < edge_count; ++i) {
                const Edge edge{random() % n, random() % n};
                edges.push_back(edge);
                complex.add_edge(edge.u, edge.v, changes);
                replay(changes, replayed);
                ASSERT_EQ(replayed, recomputed(edges, max_q))
                    << "n " << n << ", trial " << trial << ", edge " << i << ", max_q " << (max_q ? int(*max_q) : -1);
            }
        }
    }
}

// An edge whose common neighbourhood is a cocktail-party graph (12 vertices less a perfect matching)
// brings 64 new maximal cliques at once, overlapping in every number of vertices: enough for the
// overlap engine rather than the pairwise route. Extra vertices see parts of that neighbourhood and
// one end, so the holders of C - {u} and C - {v} are often larger than those sets.
TEST(GrowingCliqueComplex, ManyNewCliquesThroughOneEdge) {
    std::mt19937 engine(7);
    auto random = [&] { return static_cast<std::uint32_t>(engine()); };
    for (int trial = 0; trial < 12; ++trial) {
        std::vector<Edge> pool;
        for (std::uint32_t a = 2; a < 14; ++a) {
            pool.push_back({0, a});
            pool.push_back({1, a});
            for (std::uint32_t b = a + 1; b < 14; ++b) {
                if (!(a % 2 == 0 && b == a + 1)) pool.push_back({a, b});
            }
        }
        for (std::uint32_t extra = 14; extra < 17; ++extra) {
            pool.push_back({extra, random() % 2});
            for (std::uint32_t a = 2; a < 14; ++a) {
                if (random() % 3 != 0) pool.push_back({extra, a});
            }
        }
        std::shuffle(pool.begin(), pool.end(), engine);
        // the edge {0, 1} last, when its common neighbourhood is complete
        pool.push_back({0, 1});
        const CliqueBound max_q = trial % 3 == 0 ? CliqueBound{} : CliqueBound{3 + random() % 6};
        GrowingCliqueComplex complex(17, max_q);
        ComponentChanges changes;
        KeyCounts replayed;
        std::vector<Edge> edges;
        for (std::size_t i = 0; i < pool.size(); ++i) {
            edges.push_back(pool[i]);
            complex.add_edge(pool[i].u, pool[i].v, changes);
            replay(changes, replayed);
            if (i + 1 == pool.size() || i % 16 == 0) {
                ASSERT_EQ(replayed, recomputed(edges, max_q)) << "trial " << trial << ", edge " << i;
            }
        }
    }
}

TEST(GrowingCliqueComplex, RepeatedEdgeChangesNothing) {
    GrowingCliqueComplex complex(3, CliqueBound{});
    ComponentChanges changes;
    complex.add_edge(0, 1, changes);
    EXPECT_FALSE(changes.appeared.empty());
    for (const auto& [u, v] : {std::pair{0u, 1u}, std::pair{1u, 0u}, std::pair{1u, 1u}}) {
        complex.add_edge(u, v, changes);
        EXPECT_TRUE(changes.vanished.empty());
        EXPECT_TRUE(changes.appeared.empty());
    }
}

TEST(GrowingCliqueComplex, ClosingATriangleMergesAndGrows) {
    GrowingCliqueComplex complex(3, CliqueBound{});
    ComponentChanges changes;
    complex.add_edge(0, 1, changes);
    complex.add_edge(1, 2, changes);
    complex.add_edge(0, 2, changes);
    // {0, 2} joins {0} and {2}, already one component: level 0 keeps its key.
    auto has = [](const std::vector<ComponentKey>& keys, Level q, std::vector<std::uint32_t> v) {
        return std::find(keys.begin(), keys.end(), ComponentKey{q, v}) != keys.end();
    };
    EXPECT_FALSE(has(changes.vanished, 0, {0, 1, 2}));
    EXPECT_TRUE(has(changes.vanished, 1, {0, 1}));
    EXPECT_TRUE(has(changes.vanished, 1, {1, 2}));
    EXPECT_TRUE(has(changes.appeared, 1, {0, 1, 2}));
    EXPECT_TRUE(has(changes.appeared, 2, {0, 1, 2}));
}

}  // namespace
}  // namespace facetry
