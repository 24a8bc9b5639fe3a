#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "brute_force.hpp"
#include "lib/persistent_q_components.hpp"
#include "tunings.hpp"

namespace facetry {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();

// Lives of the components with the graph recomputed after every retained edge.
std::vector<PersistenceRecord> persistence_by_definition(const std::vector<WeightedEdge>& edges, CliqueBound max_q) {
    std::vector<PersistenceRecord> records;
    for (const auto& ended : brute_force::lives_by_step(edges, max_q)) {
        records.insert(records.end(), ended.begin(), ended.end());
    }
    return records;
}

// Records as comparable values, weights by their bits, in a fixed order (the result's own order
// within one ending step is unspecified).
using Row = std::tuple<std::uint64_t, Level, std::vector<Vertex>, std::uint64_t>;

// Comparing bits tells -0.0 from 0.0, which == treats as equal. Sorting by bits is not numeric
// order (negative weights land after positive ones), which is enough as both sides are sorted
// alike. Repeated records stay, so their number is compared too.
std::vector<Row> rows(const std::vector<PersistenceRecord>& records) {
    std::vector<Row> out;
    for (const PersistenceRecord& r : records) {
        out.emplace_back(std::bit_cast<std::uint64_t>(r.death), r.q, r.vertices, std::bit_cast<std::uint64_t>(r.birth));
    }
    std::sort(out.begin(), out.end());
    return out;
}

Row row(Level q, std::vector<Vertex> vertices, double birth, double death) {
    return {std::bit_cast<std::uint64_t>(death), q, std::move(vertices), std::bit_cast<std::uint64_t>(birth)};
}

std::vector<Row> sorted(std::vector<Row> expected) {
    std::sort(expected.begin(), expected.end());
    return expected;
}

void expect_well_formed(const std::vector<PersistenceRecord>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PersistenceRecord& r = records[i];
        EXPECT_TRUE(std::isfinite(r.birth) && std::isfinite(r.death));
        EXPECT_LE(r.birth, r.death);
        // greater_equal stops at a neighbour pair that is equal or falling, so reaching the end
        // proves the vertices ascending without repeats.
        EXPECT_TRUE(std::adjacent_find(r.vertices.begin(), r.vertices.end(), std::greater_equal<>()) == r.vertices.end())
            << "vertices not strictly ascending in record " << i;
        if (i > 0) {
            EXPECT_LE(records[i - 1].death, r.death) << "death decreases at record " << i;
        }
    }
}

TEST(PersistentQComponents, NothingToFollow) {
    EXPECT_TRUE(calculate_persistent_q_components({}, std::nullopt).records.empty());
    EXPECT_TRUE(calculate_persistent_q_components({{1, 2, kNaN}, {2, 3, kInf}, {3, 4, -kInf}}, std::nullopt).records.empty());
}

TEST(PersistentQComponents, NonFiniteWeightsTakeNoPart) {
    const std::vector<WeightedEdge> finite{{1, 2, 1.0}, {2, 3, 2.0}, {1, 3, 3.0}};
    std::vector<WeightedEdge> mixed{{9, 1, kNaN}, {1, 2, 1.0}, {2, 3, 2.0}, {2, 9, kInf}, {1, 3, 3.0}, {1, 3, -kInf}};
    EXPECT_EQ(rows(calculate_persistent_q_components(mixed, std::nullopt).records),
              rows(calculate_persistent_q_components(finite, std::nullopt).records));
}

TEST(PersistentQComponents, SingleEdgeLivesForNoLength) {
    EXPECT_EQ(rows(calculate_persistent_q_components({{7, 3, 2.5}}, std::nullopt).records),
              sorted({row(0, {3, 7}, 2.5, 2.5), row(1, {3, 7}, 2.5, 2.5)}));
    EXPECT_EQ(rows(calculate_persistent_q_components({{5, 5, -1.0}}, std::nullopt).records), sorted({row(0, {5}, -1.0, -1.0)}));
}

// After (1, 2) alone its level-0 component exists for one step; (2, 3) at the same weight ends it.
TEST(PersistentQComponents, EqualWeightsAreSeparateStepsInInputOrder) {
    const std::vector<Row> survivors{row(0, {1, 2, 3}, 1.0, 1.0), row(1, {1, 2}, 1.0, 1.0), row(1, {2, 3}, 1.0, 1.0)};
    std::vector<Row> a_first = survivors;
    a_first.push_back(row(0, {1, 2}, 1.0, 1.0));
    std::vector<Row> b_first = survivors;
    b_first.push_back(row(0, {2, 3}, 1.0, 1.0));
    EXPECT_EQ(rows(calculate_persistent_q_components({{1, 2, 1.0}, {2, 3, 1.0}}, std::nullopt).records), sorted(a_first));
    EXPECT_EQ(rows(calculate_persistent_q_components({{2, 3, 1.0}, {1, 2, 1.0}}, std::nullopt).records), sorted(b_first));
}

TEST(PersistentQComponents, RepeatedEdgeIsAStepOfItsOwn) {
    const auto records = calculate_persistent_q_components({{1, 2, 1.0}, {2, 1, 5.0}}, std::nullopt).records;
    EXPECT_EQ(rows(records), sorted({row(0, {1, 2}, 1.0, 5.0), row(1, {1, 2}, 1.0, 5.0)}));
}

TEST(PersistentQComponents, GrowingComponentEndsAndIsBornAgainAsAnother) {
    const auto records = calculate_persistent_q_components({{1, 2, 1.0}, {2, 3, 2.0}, {1, 3, 3.0}}, std::nullopt).records;
    expect_well_formed(records);
    EXPECT_EQ(rows(records), sorted({row(0, {1, 2}, 1.0, 2.0), row(1, {1, 2}, 1.0, 3.0), row(1, {2, 3}, 2.0, 3.0),
                                     row(0, {1, 2, 3}, 2.0, 3.0), row(1, {1, 2, 3}, 3.0, 3.0),
                                     row(2, {1, 2, 3}, 3.0, 3.0)}));
    // The survivors come last.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records.front().death, 2.0);
}

TEST(PersistentQComponents, CliqueSizeBoundLimitsTheLevels) {
    const std::vector<WeightedEdge> triangle{{1, 2, 1.0}, {2, 3, 2.0}, {1, 3, 3.0}};
    for (const std::uint32_t max_q : {0u, 1u}) {
        SCOPED_TRACE("max_q " + std::to_string(max_q));
        EXPECT_EQ(rows(calculate_persistent_q_components(triangle, max_q).records),
                  sorted({row(0, {1}, 1.0, 3.0), row(0, {2}, 1.0, 3.0), row(0, {3}, 2.0, 3.0)}));
    }
    EXPECT_EQ(rows(calculate_persistent_q_components(triangle, 2u).records),
              sorted({row(0, {1, 2}, 1.0, 2.0), row(1, {1, 2}, 1.0, 3.0), row(1, {2, 3}, 2.0, 3.0),
                      row(0, {1, 2, 3}, 2.0, 3.0), row(1, {1, 3}, 3.0, 3.0)}));
}

// Equal weights of both signs keep their input order, and each weight is reported bit for bit.
TEST(PersistentQComponents, SignedZerosKeepTheirOrderAndSign) {
    const auto plus_first = calculate_persistent_q_components({{1, 2, 0.0}, {3, 4, -0.0}}, std::nullopt).records;
    EXPECT_EQ(rows(plus_first), sorted({row(0, {1, 2}, 0.0, -0.0), row(1, {1, 2}, 0.0, -0.0),
                                        row(0, {3, 4}, -0.0, -0.0), row(1, {3, 4}, -0.0, -0.0)}));
    const auto minus_first = calculate_persistent_q_components({{3, 4, -0.0}, {1, 2, 0.0}}, std::nullopt).records;
    EXPECT_EQ(rows(minus_first), sorted({row(0, {1, 2}, 0.0, 0.0), row(1, {1, 2}, 0.0, 0.0),
                                         row(0, {3, 4}, -0.0, 0.0), row(1, {3, 4}, -0.0, 0.0)}));
    for (const PersistenceRecord& r : minus_first) EXPECT_FALSE(std::signbit(r.death));
}

TEST(PersistentQComponents, LargeSparseLabels) {
    const auto records = calculate_persistent_q_components({{4294967295u, 0, -3.0}, {0, 2147483648u, 7.0}}, std::nullopt).records;
    EXPECT_EQ(rows(records), sorted({row(0, {0, 4294967295u}, -3.0, 7.0), row(1, {0, 4294967295u}, -3.0, 7.0),
                                     row(0, {0, 2147483648u, 4294967295u}, 7.0, 7.0), row(1, {0, 2147483648u}, 7.0, 7.0)}));
}

// A sink sees the labels once, before any record, and then every record in the result's order, the
// lasting ones (which go last) apart; its own exception ends the stream at the record it refused.
TEST(PersistentQComponents, StreamGivesTheLabelsFirstThenEachRecordInOrder) {
    struct Refusal {};
    struct Log final : PersistenceRecordSink {
        std::vector<Vertex> labels;
        std::vector<PersistenceRecord> records;
        int begins = 0;
        std::size_t refuse_at = SIZE_MAX;
        void begin(std::span<const Vertex> given) override {
            ++begins;
            EXPECT_TRUE(records.empty());
            labels.assign(given.begin(), given.end());
        }
        void take(PersistenceRecord&& record) override {
            EXPECT_EQ(begins, 1);
            if (records.size() == refuse_at) throw Refusal{};
            for (const Vertex v : record.vertices) EXPECT_TRUE(std::binary_search(labels.begin(), labels.end(), v));
            records.push_back(std::move(record));
        }
        void take_lasting(PersistenceRecord&& record) override {
            EXPECT_EQ(begins, 1);
            lasting.push_back(std::move(record));
        }
        std::vector<PersistenceRecord> lasting;
    };
    const std::vector<WeightedEdge> edges{{4294967295u, 7, 1.0}, {7, 2147483648u, 2.0}, {4294967295u, 2147483648u, 3.0},
                                          {7, 9, 3.0}, {9, 4294967295u, kNaN}};
    for (const CliqueBound max_q : {CliqueBound{}, CliqueBound{1u}, CliqueBound{2u}}) {
        const auto collected = calculate_persistent_q_components(edges, max_q);
        Log log;
        EXPECT_EQ(stream_persistent_q_components(edges, max_q, log), collected.vertices);
        EXPECT_EQ(log.labels, (std::vector<Vertex>{7, 9, 2147483648u, 4294967295u}));
        log.records.insert(log.records.end(), log.lasting.begin(), log.lasting.end());
        EXPECT_EQ(log.lasting.empty(), !max_q) << "with a bound, the top level's cliques are lasting";
        ASSERT_EQ(log.records.size(), collected.records.size());
        for (std::size_t i = 0; i < log.records.size(); ++i) {
            EXPECT_EQ(rows({log.records[i]}), rows({collected.records[i]})) << "record " << i;
        }
    }
    Log refusing;
    refusing.refuse_at = 2;
    EXPECT_THROW(stream_persistent_q_components(edges, std::nullopt, refusing), Refusal);
    EXPECT_EQ(refusing.records.size(), 2u);
    Log empty;
    EXPECT_TRUE(stream_persistent_q_components({{1, 2, kInf}}, std::nullopt, empty).empty());
    EXPECT_EQ(empty.begins, 1);
    EXPECT_TRUE(empty.records.empty());
}

// Small random weighted graphs with ties, repeats, self-loops and non-finite weights, against the
// recomputation from the definitions after every edge.
TEST(PersistentQComponents, MatchesRecomputationFromDefinitions) {
    std::mt19937 random(99);
    const double weights[] = {-kMax, -2.0, -0.0, 0.0, 0.5, 1.0, 1.0, 3.0, kMax, kNaN, kInf};
    const CliqueBound bounds[] = {std::nullopt, std::nullopt, 0u, 1u, 2u, 3u};
    for (int round = 0; round < 300; ++round) {
        const auto vertex_count = std::uniform_int_distribution<Vertex>(1, 7)(random);
        const auto edge_count = std::uniform_int_distribution<int>(0, 14)(random);
        std::vector<WeightedEdge> edges;
        for (int i = 0; i < edge_count; ++i) {
            const Vertex u = std::uniform_int_distribution<Vertex>(0, vertex_count - 1)(random) * 1000u;
            const Vertex v = std::uniform_int_distribution<Vertex>(0, vertex_count - 1)(random) * 1000u;
            edges.push_back({u, v, weights[random() % std::size(weights)]});
        }
        const CliqueBound max_q = bounds[random() % std::size(bounds)];
        SCOPED_TRACE("round " + std::to_string(round));
        const auto expected = rows(persistence_by_definition(edges, max_q));
        for (const NamedTuning& named : extreme_tunings()) {
            const TuningScope scope(named.tuning);
            const auto records = calculate_persistent_q_components(edges, max_q).records;
            expect_well_formed(records);
            EXPECT_EQ(rows(records), expected) << named.name;
        }
    }
}

// Enough edges of one weight that an unstable sort would reorder them: a path laid in shuffled order
// (which decides the level-0 runs that live for no length), with a few edges of other weights.
TEST(PersistentQComponents, ManyEqualWeightsKeepTheirInputOrder) {
    std::vector<WeightedEdge> edges;
    for (Vertex i = 0; i < 60; ++i) edges.push_back({i, i + 1, i % 7 == 0 ? 2.0 : 1.0});
    std::shuffle(edges.begin(), edges.end(), std::mt19937(5));
    const auto records = calculate_persistent_q_components(edges, std::nullopt).records;
    expect_well_formed(records);
    EXPECT_EQ(rows(records), rows(persistence_by_definition(edges, std::nullopt)));
}

}  // namespace
}  // namespace facetry
