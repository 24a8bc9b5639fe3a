// The history expands to exactly the records of calculate_persistent_q_components (itself checked
// against a recomputation from the definitions), its merges rebuild every life's vertex set, and its
// index finds the lives alive at a weight as a scan of the records does.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "lib/persistence_history.hpp"
#include "lib/persistent_q_components.hpp"

namespace facetry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

using Row = std::tuple<Level, std::vector<Vertex>, std::uint64_t, std::uint64_t>;  // weights by their bits

std::vector<Row> sorted_rows(const std::vector<PersistenceRecord>& records) {
    std::vector<Row> out;
    for (const PersistenceRecord& r : records)
        out.emplace_back(r.q, r.vertices, std::bit_cast<std::uint64_t>(r.birth), std::bit_cast<std::uint64_t>(r.death));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::uint32_t> dense(const PersistenceHistory& h, const std::vector<Vertex>& labels) {
    std::vector<std::uint32_t> out;
    for (const Vertex label : labels)
        out.push_back(static_cast<std::uint32_t>(std::lower_bound(h.labels.begin(), h.labels.end(), label) - h.labels.begin()));
    return out;
}

// What the history promises of its arrays, with `records` its expansion: canonical order, sizes, and
// merges that rebuild each set (children born earlier and inside it, gained vertices outside them all).
void expect_consistent(const PersistenceHistory& h, const std::vector<PersistenceRecord>& records) {
    ASSERT_EQ(records.size(), h.life_count());
    LifeVertices reader(h);
    for (std::uint32_t life = 0; life < h.life_count(); ++life) {
        SCOPED_TRACE("life " + std::to_string(life));
        const std::vector<std::uint32_t> set = dense(h, records[life].vertices);
        EXPECT_EQ(reader.labels(life), records[life].vertices);
        EXPECT_EQ(h.size[life], set.size());
        EXPECT_LT(h.birth_step[life], h.death_step[life]);
        EXPECT_LE(h.death_step[life], h.step_count());
        if (life > 0) {
            const auto key = [&](std::uint32_t i) {
                return std::tie(h.death_step[i], h.birth_step[i], h.q[i], records[i].vertices);
            };
            EXPECT_LT(key(life - 1), key(life)) << "not in the canonical order";
        }
        std::set<std::uint32_t> from_children;
        const auto children = h.children_of(life);
        EXPECT_TRUE(std::is_sorted(children.begin(), children.end()) &&
                    std::adjacent_find(children.begin(), children.end()) == children.end());
        for (const std::uint32_t child : children) {
            EXPECT_EQ(h.q[child], h.q[life]);
            EXPECT_LT(h.birth_step[child], h.birth_step[life]);
            EXPECT_GE(h.death_step[child], h.birth_step[life]);
            const std::vector<std::uint32_t> part = dense(h, records[child].vertices);
            EXPECT_TRUE(std::includes(set.begin(), set.end(), part.begin(), part.end())) << "child " << child;
            from_children.insert(part.begin(), part.end());
        }
        const auto gained = h.gained_by(life);
        EXPECT_TRUE(std::is_sorted(gained.begin(), gained.end()));
        for (const std::uint32_t v : gained) EXPECT_FALSE(from_children.count(v)) << "gained vertex " << v << " held by a child";
        from_children.insert(gained.begin(), gained.end());
        EXPECT_EQ(std::vector<std::uint32_t>(from_children.begin(), from_children.end()), set);
    }
    // No merge left out: a life that ends went into a life born then (as its child) or into one
    // alive before and after (its key staying alive). At level 0, where components are disjoint, a
    // life's children are exactly the lives that end at its birth inside it.
    const auto inside = [&](std::uint32_t part, std::uint32_t whole) {
        return std::includes(records[whole].vertices.begin(), records[whole].vertices.end(),
                             records[part].vertices.begin(), records[part].vertices.end());
    };
    for (std::uint32_t ended = 0; ended < h.life_count(); ++ended) {
        if (h.survives(ended)) continue;
        const std::uint32_t s = h.death_step[ended];
        bool accounted = false;
        for (std::uint32_t life = 0; life < h.life_count() && !accounted; ++life) {
            const auto children = h.children_of(life);
            if (h.birth_step[life] == s) accounted = std::find(children.begin(), children.end(), ended) != children.end();
            if (h.q[life] == h.q[ended] && h.birth_step[life] < s && h.death_step[life] > s) accounted = inside(ended, life);
        }
        EXPECT_TRUE(accounted) << "life " << ended << " ends in no merge";
    }
    for (std::uint32_t life = 0; life < h.life_count(); ++life) {
        if (h.q[life] != 0) continue;
        std::vector<std::uint32_t> expected;
        for (std::uint32_t part = 0; part < h.life_count(); ++part) {
            if (h.q[part] == 0 && h.death_step[part] == h.birth_step[life] && inside(part, life)) expected.push_back(part);
        }
        EXPECT_EQ(std::vector<std::uint32_t>(h.children_of(life).begin(), h.children_of(life).end()), expected);
    }
}

// Lives alive at w by a scan of the records: born by w and not dead by it, survivors from birth on.
std::vector<std::uint32_t> alive_by_scan(const PersistenceHistory& h, const std::vector<PersistenceRecord>& records,
                                         double w, Level q) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t life = 0; life < records.size(); ++life) {
        const PersistenceRecord& r = records[life];
        if (r.q == q && r.birth <= w && (h.survives(life) || w < r.death)) out.push_back(life);
    }
    return out;
}

void expect_alive_as_scanned(const PersistenceHistory& h, const std::vector<PersistenceRecord>& records) {
    std::vector<double> probes{kNaN, -kInf, kInf, -kMax, kMax};
    for (const double w : h.step_weights) probes.insert(probes.end(), {w, std::nextafter(w, -kInf), std::nextafter(w, kInf)});
    Level top = 0;
    for (const Level q : h.q) top = std::max(top, q);
    for (const double w : probes) {
        for (Level q = 0; q <= top + 1; ++q) {
            std::vector<std::uint32_t> alive;
            lives_alive_at(h, w, q, alive);
            std::sort(alive.begin(), alive.end());
            EXPECT_EQ(alive, alive_by_scan(h, records, w, q)) << "weight " << w << ", q " << q;
        }
    }
}

struct Counts {
    int shared_children = 0, absorbed_alive = 0;
};

// How often the merges are not a forest: a life that is the child of two lives, or of a life born
// while the child's own key stays alive.
void count_dag_cases(const PersistenceHistory& h, Counts& counts) {
    std::vector<int> parents(h.life_count(), 0);
    for (std::uint32_t life = 0; life < h.life_count(); ++life) {
        for (const std::uint32_t child : h.children_of(life)) {
            ++parents[child];
            if (h.death_step[child] != h.birth_step[life]) ++counts.absorbed_alive;
        }
    }
    for (const int p : parents) counts.shared_children += p > 1;
}

std::vector<WeightedEdge> random_edges(std::mt19937& random, Vertex max_vertices, int max_edges) {
    const double weights[] = {-kMax, -2.0, -0.0, 0.0, 0.5, 1.0, 1.0, 3.0, kMax, kNaN, kInf};
    const auto vertex_count = std::uniform_int_distribution<Vertex>(1, max_vertices)(random);
    const auto edge_count = std::uniform_int_distribution<int>(0, max_edges)(random);
    std::vector<WeightedEdge> edges;
    for (int i = 0; i < edge_count; ++i) {
        const Vertex u = std::uniform_int_distribution<Vertex>(0, vertex_count - 1)(random) * 1000u;
        const Vertex v = std::uniform_int_distribution<Vertex>(0, vertex_count - 1)(random) * 1000u;
        edges.push_back({u, v, random() % 3 == 0 ? weights[random() % std::size(weights)] : double(random() % 8)});
    }
    return edges;
}

// Random graphs with ties, repeats, self-loops and non-finite weights, sparse and dense (where
// components of one level share vertex sets and the merges become a DAG), bounded and not.
TEST(PersistenceHistory, ExpandsToTheRecordsAndRebuildsEveryLife) {
    std::mt19937 random(2027);
    const CliqueBound bounds[] = {std::nullopt, std::nullopt, 0u, 1u, 2u, 3u, 4u};
    for (int round = 0; round < 600; ++round) {
        const bool dense_graph = round % 3 == 0;
        const std::vector<WeightedEdge> edges = random_edges(random, dense_graph ? 9 : 7, dense_graph ? 40 : 16);
        const CliqueBound max_q = bounds[random() % std::size(bounds)];
        SCOPED_TRACE("round " + std::to_string(round));
        const PersistenceHistory history = calculate_persistence_history(edges, max_q);
        const std::vector<PersistenceRecord> records = expand_history(history);
        EXPECT_EQ(sorted_rows(records), sorted_rows(calculate_persistent_q_components(edges, max_q).records));
        expect_consistent(history, records);
        expect_alive_as_scanned(history, records);
        if (HasFailure()) return;
    }
}

// Two triangle strips over the same 21 vertices, 0, 1, ..., 20 and 0, 8, 16, 3, ... (8i mod 21), share
// no edge and close no triangle across: two 1-components with one vertex set S, one key. Then the
// triangle {0, 1, 21} grows the first strip (its key stays alive through the second) and {8, 16, 22}
// the second (now the key ends): the life of S is the child of two lives, each born while it lived.
std::vector<WeightedEdge> two_strips_growing() {
    constexpr Vertex n = 21;
    std::vector<WeightedEdge> edges;
    for (Vertex i = 0; i + 2 < n; ++i) {
        for (const Vertex stride : {1u, 8u}) {
            const Vertex a = i * stride % n, b = (i + 1) * stride % n, c = (i + 2) * stride % n;
            edges.insert(edges.end(), {{a, b, 0.0}, {b, c, 0.0}, {a, c, 0.0}});
        }
    }
    edges.insert(edges.end(), {{0, 21, 1.0}, {1, 21, 1.0}, {8, 22, 2.0}, {16, 22, 2.0}});
    return edges;
}

TEST(PersistenceHistory, ComponentsSharingAVertexSetMergeAsADag) {
    const std::vector<WeightedEdge> edges = two_strips_growing();
    const PersistenceHistory h = calculate_persistence_history(edges, std::nullopt);
    const std::vector<PersistenceRecord> records = expand_history(h);
    EXPECT_EQ(sorted_rows(records), sorted_rows(calculate_persistent_q_components(edges, std::nullopt).records));
    expect_consistent(h, records);
    expect_alive_as_scanned(h, records);
    std::vector<Vertex> all(21);
    std::iota(all.begin(), all.end(), 0u);
    const auto life_of = [&](std::vector<Vertex> vertices) {
        for (std::uint32_t life = 0; life < h.life_count(); ++life)
            if (h.q[life] == 1 && records[life].vertices == vertices) return life;
        ADD_FAILURE() << "no such life";
        return 0u;
    };
    const std::uint32_t shared = life_of(all);
    std::vector<Vertex> with_21 = all, with_22 = all;
    with_21.push_back(21);
    with_22.push_back(22);
    for (const std::uint32_t parent : {life_of(with_21), life_of(with_22)}) {
        const auto children = h.children_of(parent);
        EXPECT_NE(std::find(children.begin(), children.end(), shared), children.end());
    }
    EXPECT_LT(h.birth_step[life_of(with_21)], h.death_step[shared]);
    Counts counts;
    count_dag_cases(h, counts);
    EXPECT_GT(counts.shared_children, 0);
    EXPECT_GT(counts.absorbed_alive, 0);

    // The same edges in random orders and ties, with a few more, against the records.
    std::mt19937 random(21);
    for (int round = 0; round < 30; ++round) {
        std::vector<WeightedEdge> shuffled = edges;
        for (WeightedEdge& e : shuffled) e.weight += double(random() % 2);
        for (auto extra = static_cast<int>(random() % 6); extra > 0; --extra)
            shuffled.push_back({Vertex(random() % 23), Vertex(random() % 23), double(random() % 4)});
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        const CliqueBound max_q = round % 3 == 0 ? CliqueBound{3u} : std::nullopt;
        SCOPED_TRACE("round " + std::to_string(round));
        const PersistenceHistory history = calculate_persistence_history(shuffled, max_q);
        const std::vector<PersistenceRecord> expanded = expand_history(history);
        EXPECT_EQ(sorted_rows(expanded), sorted_rows(calculate_persistent_q_components(shuffled, max_q).records));
        expect_consistent(history, expanded);
        expect_alive_as_scanned(history, expanded);
        if (HasFailure()) return;
    }
}

// Deep enough an index (thousands of steps, ties among them) that every branch of the walk down the
// tree reports lives, against the scan at every distinct weight and between them.
TEST(PersistenceHistory, LivesAliveAtManySteps) {
    std::mt19937 random(8);
    std::vector<WeightedEdge> edges;
    for (int i = 0; i < 3000; ++i) edges.push_back({Vertex(random() % 400), Vertex(random() % 400), double(random() % 700) / 4});
    const PersistenceHistory h = calculate_persistence_history(edges, std::nullopt);
    const std::vector<PersistenceRecord> records = expand_history(h);
    EXPECT_EQ(sorted_rows(records), sorted_rows(calculate_persistent_q_components(edges, std::nullopt).records));
    for (double w = -1.0; w < 180.0; w += 0.125) {
        for (Level q = 0; q < 4; ++q) {
            std::vector<std::uint32_t> alive;
            lives_alive_at(h, w, q, alive);
            std::sort(alive.begin(), alive.end());
            ASSERT_EQ(alive, alive_by_scan(h, records, w, q)) << "weight " << w << ", q " << q;
        }
    }
}

TEST(PersistenceHistory, NothingToFollow) {
    for (const std::vector<WeightedEdge>& edges : {std::vector<WeightedEdge>{}, std::vector<WeightedEdge>{{1, 2, kNaN}, {2, 3, -kInf}}}) {
        const PersistenceHistory history = calculate_persistence_history(edges, std::nullopt);
        EXPECT_EQ(history.life_count(), 0u);
        EXPECT_EQ(history.step_count(), 0u);
        EXPECT_TRUE(expand_history(history).empty());
        std::vector<std::uint32_t> alive;
        lives_alive_at(history, 0.0, 0, alive);
        EXPECT_TRUE(alive.empty());
    }
}

// A triangle grown edge by edge at level 0: {1, 2} absorbs nothing, {1, 2, 3} absorbs it and gains 3;
// the edge {1, 3} merges nothing there but ends {1, 2} and {2, 3} at level 1 into {1, 2, 3}. Equal
// weights give lives of no length, and -0.0 stays -0.0.
TEST(PersistenceHistory, TriangleMergesAndWeights) {
    const PersistenceHistory h = calculate_persistence_history({{2, 1, -0.0}, {3, 2, 1.0}, {1, 3, 1.0}}, std::nullopt);
    const std::vector<PersistenceRecord> records = expand_history(h);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_TRUE(std::signbit(h.step_weights[0]));
    // Canonical order: (death step, birth step, q, vertices).
    const std::vector<std::tuple<std::uint32_t, std::uint32_t, Level, std::vector<Vertex>>> expected{
        {1, 0, 0, {1, 2}}, {2, 0, 1, {1, 2}}, {2, 1, 1, {2, 3}}, {3, 1, 0, {1, 2, 3}}, {3, 2, 1, {1, 2, 3}}, {3, 2, 2, {1, 2, 3}}};
    for (std::uint32_t life = 0; life < records.size(); ++life) {
        EXPECT_EQ(std::tuple(h.death_step[life], h.birth_step[life], h.q[life], records[life].vertices), expected[life]);
    }
    EXPECT_TRUE(std::signbit(records[0].birth));
    EXPECT_EQ(records[2].birth, records[2].death);  // {2, 3} at level 1 lives between two edges of weight 1
    EXPECT_EQ(std::vector<std::uint32_t>(h.children_of(3).begin(), h.children_of(3).end()), std::vector<std::uint32_t>{0});
    EXPECT_EQ(std::vector<std::uint32_t>(h.gained_by(3).begin(), h.gained_by(3).end()), std::vector<std::uint32_t>{2});
    EXPECT_EQ(std::vector<std::uint32_t>(h.children_of(4).begin(), h.children_of(4).end()), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(h.gained_by(4).empty());
    EXPECT_TRUE(h.children_of(5).empty());
    EXPECT_EQ(h.gained_by(5).size(), 3u);
    EXPECT_TRUE(h.survives(3) && h.survives(4) && h.survives(5) && !h.survives(2));
    std::vector<std::uint32_t> alive;
    lives_alive_at(h, 0.5, 1, alive);
    EXPECT_EQ(alive, std::vector<std::uint32_t>{1});
    alive.clear();
    lives_alive_at(h, 1.0, 1, alive);  // {2, 3} died at 1.0: only the survivor
    EXPECT_EQ(alive, std::vector<std::uint32_t>{4});
}

// A bounded top level's K-cliques (here the edges, at max_q 2) last from their birth on, gaining all
// their vertices; the level below still merges.
TEST(PersistenceHistory, LastingCliquesOfABoundedTopLevel) {
    const PersistenceHistory h = calculate_persistence_history({{1, 2, 1.0}, {2, 3, 2.0}, {1, 3, 3.0}}, 2u);
    int lasting = 0;
    for (std::uint32_t life = 0; life < h.life_count(); ++life) {
        if (h.q[life] != 1) continue;
        ++lasting;
        EXPECT_TRUE(h.survives(life));
        EXPECT_TRUE(h.children_of(life).empty());
        EXPECT_EQ(h.gained_by(life).size(), 2u);
    }
    EXPECT_EQ(lasting, 3);
    std::vector<std::uint32_t> alive;
    lives_alive_at(h, 2.5, 1, alive);
    EXPECT_EQ(alive.size(), 2u);
}

// The check may throw anywhere along the way (complex, history, canonical sort, index, expansion):
// the call leaves with the exception and holds nothing.
TEST(PersistenceHistory, InterruptAbandonsTheWork) {
    std::mt19937 random(3);
    std::vector<WeightedEdge> edges;
    for (int i = 0; i < 30000; ++i) edges.push_back({Vertex(random() % 3000), Vertex(random() % 3000), double(random() % 50)});
    int all = 0;
    const PersistenceHistory history = calculate_persistence_history(edges, std::nullopt, Interrupt([&] { ++all; }));
    ASSERT_GT(all, 2);
    for (const int at : {1, all / 2, all}) {
        int checks = 0;
        const Interrupt interrupt([&] {
            if (++checks == at) throw std::runtime_error("stop");
        });
        EXPECT_THROW(calculate_persistence_history(edges, std::nullopt, interrupt), std::runtime_error);
        EXPECT_EQ(checks, at);
    }
    ASSERT_GT(history.life_count(), Interrupt::kInterval);
    const Interrupt stop_at_once([] { throw std::runtime_error("stop"); });
    EXPECT_THROW(expand_history(history, stop_at_once), std::runtime_error);
}

}  // namespace
}  // namespace facetry
