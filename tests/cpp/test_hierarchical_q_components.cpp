#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "brute_force.hpp"
#include "lib/hierarchical_q_components.hpp"
#include "nested_levels.hpp"
#include "tunings.hpp"

namespace facetry {
namespace {

using Simplices = std::vector<std::vector<Vertex>>;
using Hierarchy = NestedLevels<SimplexIndex>;

// Levels above 0 have no defined component order: compare them sorted.
Hierarchy canonical(Hierarchy hierarchy) {
    // Starting at 1 leaves level 0 untouched, so a wrong order there still fails. Only whole
    // components are moved; the indices inside each must already ascend.
    for (std::size_t q = 1; q < hierarchy.size(); ++q) std::sort(hierarchy[q].begin(), hierarchy[q].end());
    return hierarchy;
}
Hierarchy canonical(const SimplexHierarchy& hierarchy) { return canonical(nested(hierarchy)); }

struct Case {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    std::string name;
    Simplices simplices;
    Hierarchy expected;  // levels above 0 in any component order
};

class HierarchicalCases : public ::testing::TestWithParam<Case> {};

TEST_P(HierarchicalCases, MatchesExpectedLevels) {
    const Case& c = GetParam();
    EXPECT_EQ(canonical(find_hierarchical_q_components(c.simplices)), canonical(c.expected));
}

// Expected values nest as levels, components, simplex indices. In chain_of_shared_edges, simplices
// 0 and 2 share only vertex 3, but each shares two vertices with simplex 1, so level 1 joins all
// three through it. Level 2 asks for three shared vertices, and each stands alone.
INSTANTIATE_TEST_SUITE_P(
    Examples, HierarchicalCases,
    ::testing::Values(
        Case{"empty_list", {}, {}},
        Case{"only_empty_simplices", {{}, {}, {}}, {{}}},
        Case{"single_simplex_one_level_per_dimension", {{7, 8, 9}}, {{{0}}, {{0}}, {{0}}}},
        Case{"equal_simplices_stay_together", {{1, 2}, {2, 1}}, {{{0, 1}}, {{0, 1}}}},
        Case{"repeated_vertex_counts_once", {{5, 5, 5}, {5}}, {{{0, 1}}}},
        Case{"empty_simplex_is_in_no_component", {{1, 2}, {}, {2, 3}}, {{{0, 2}}, {{0}, {2}}}},
        Case{"one_shared_vertex", {{1, 2, 3}, {3, 4, 5}}, {{{0, 1}}, {{0}, {1}}, {{0}, {1}}}},
        Case{"chain_of_shared_edges",
             {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}},
             {{{0, 1, 2}}, {{0, 1, 2}}, {{0}, {1}, {2}}}},
        Case{"equal_points", {{1}, {1}}, {{{0, 1}}}},
        Case{"distinct_points", {{1}, {2}}, {{{0}, {1}}}},
        Case{"sparse_large_labels",
             {{4294967295u, 0, 1u << 31}, {4294967295u, 1u << 31}, {12345}},
             {{{0, 1}, {2}}, {{0, 1}}, {{0}}}},
        Case{"level_zero_by_smallest_index",
             {{9}, {1, 2}, {5}, {2, 3}, {9, 5}, {7}},
             {{{0, 2, 4}, {1, 3}, {5}}, {{1}, {3}, {4}}}},
        // Identical sets join at their own level even where no other link reaches it.
        Case{"duplicates_among_smaller_sets",
             {{1, 2, 3, 4}, {3, 4}, {1, 2, 3, 4}, {4, 5}},
             {{{0, 1, 2, 3}}, {{0, 1, 2}, {3}}, {{0, 2}}, {{0, 2}}}},
        // A weak link between two strongly joined groups must not merge them at the higher level.
        Case{"strong_groups_weak_bridge",
             {{1, 2, 3, 4}, {2, 3, 4, 5}, {4, 5, 6, 7}, {5, 6, 7, 8}},
             {{{0, 1, 2, 3}}, {{0, 1, 2, 3}}, {{0, 1}, {2, 3}}, {{0}, {1}, {2}, {3}}}}),
    [](const ::testing::TestParamInfo<Case>& param_info) { return param_info.param.name; });

TEST(HierarchicalQComponents, EverySimplexInOneComponentPerLevelUpToItsDimension) {
    // The dimensions are 3, -1, 1, 0 and 4, so there are five levels and the empty simplex belongs
    // to none.
    const Simplices simplices{{1, 2, 3, 4}, {}, {4, 5}, {6}, {1, 2, 3, 4, 5}};
    const SimplexHierarchy hierarchy = find_hierarchical_q_components(simplices);
    ASSERT_EQ(hierarchy.size(), 5u);
    for (SimplexIndex i = 0; i < simplices.size(); ++i) {
        // Signed, so that the empty simplex gets -1 and lies below level 0; as an unsigned value
        // it would exceed every level.
        const auto dim = static_cast<int>(simplices[i].size()) - 1;
        for (std::size_t q = 0; q < hierarchy.size(); ++q) {
            std::size_t hits = 0;
            for (const auto component : hierarchy[q]) hits += static_cast<std::size_t>(std::count(component.begin(), component.end(), i));
            EXPECT_EQ(hits, static_cast<int>(q) <= dim ? 1u : 0u) << "simplex " << i << " level " << q;
        }
    }
}

// Random lists small enough for the pairwise reference, with duplicates and empty simplices mixed
// in, in three shapes: small simplices on few vertices (many shared faces), large simplices on many
// vertices (long simplices, few partners), and simplices around one popular vertex.
Simplices random_simplices(std::mt19937& random, int shape_index, Vertex label_base) {
    // The number of available vertices is drawn between the first two fields. The third limits the
    // vertices drawn per simplex, and the last is the percentage of simplices that also receive
    // the shared hub vertex.
    struct Shape {
        Vertex fewest_vertices, most_vertices;
        std::size_t largest;
        unsigned hub_percent;
    };
    static constexpr Shape kShapes[] = {{1, 9, 6, 0}, {20, 60, 16, 0}, {5, 30, 8, 80}};
    const Shape& shape = kShapes[shape_index % 3];
    const auto count = std::uniform_int_distribution<int>(0, 16)(random);
    const auto universe = std::uniform_int_distribution<Vertex>(shape.fewest_vertices, shape.most_vertices)(random);
    const auto largest = std::uniform_int_distribution<std::size_t>(0, shape.largest)(random);
    Simplices simplices;
    for (int i = 0; i < count; ++i) {
        // About one entry in six copies an earlier simplex and shuffles it, giving equal sets in
        // different vertex orders, which must stay together on every level they reach.
        if (!simplices.empty() && random() % 6 == 0) {
            simplices.push_back(simplices[random() % simplices.size()]);
            std::shuffle(simplices.back().begin(), simplices.back().end(), random);
            continue;
        }
        std::vector<Vertex> simplex(std::uniform_int_distribution<std::size_t>(0, largest)(random));
        // Vertices are drawn with possible repeats. The largest offset is 59 * 9973 = 588407,
        // below the hub's 600000, so the hub never coincides with a drawn vertex.
        for (Vertex& v : simplex) v = label_base + std::uniform_int_distribution<Vertex>(0, universe - 1)(random) * 9973u;
        if (random() % 100 < shape.hub_percent) simplex.push_back(label_base + 600000u);
        simplices.push_back(simplex);
    }
    return simplices;
}

TEST(HierarchicalQComponents, MatchesDefinitionOnRandomLists) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 900; ++round) {
        const Simplices simplices = random_simplices(random, round, 0);
        SCOPED_TRACE("round " + std::to_string(round));
        const auto expected = canonical(brute_force::simplex_list_components(simplices));
        for (const NamedTuning& named : overlap_tunings()) {
            const TuningScope scope(named.tuning);
            EXPECT_EQ(canonical(find_hierarchical_q_components(simplices)), expected) << named.name;
        }
    }
}

// Many random lists on disjoint vertex labels spread over the whole 32-bit range, concatenated: the
// whole is large enough for the bulk code paths, and its components are those of the blocks, shifted
// by the blocks' positions.
TEST(HierarchicalQComponents, DisjointBlocksKeepTheirOwnComponents) {
    std::mt19937 random(7);
    Simplices simplices;
    Hierarchy expected;
    for (Vertex block = 0; block < 6000; ++block) {
        const Simplices part = random_simplices(random, static_cast<int>(block), block * 700000u);
        const auto offset = static_cast<SimplexIndex>(simplices.size());
        Hierarchy levels = brute_force::simplex_list_components(part);
        if (levels.size() > expected.size()) expected.resize(levels.size());
        for (std::size_t q = 0; q < levels.size(); ++q) {
            for (auto& component : levels[q]) {
                for (SimplexIndex& i : component) i += offset;
                expected[q].push_back(component);
            }
        }
        simplices.insert(simplices.end(), part.begin(), part.end());
    }
    std::size_t incidences = 0;
    for (const auto& simplex : simplices) incidences += simplex.size();
    ASSERT_GT(incidences, 100000u);
    EXPECT_EQ(canonical(find_hierarchical_q_components(simplices)), canonical(expected));
}

TEST(HierarchicalQComponents, InterruptCheckCanAbandonTheCall) {
    Simplices simplices;
    // Each run of 50 repeats the same triples, so simplices i and i + 50 share three vertices,
    // while 100 + i belongs to one simplex alone and keeps all 4000 distinct.
    for (Vertex i = 0; i < 4000; ++i) simplices.push_back({i % 50, i % 50 + 1, i % 50 + 2, 100 + i});
    struct Stop {};
    // The check throws the first time it is called, so the test needs the search to consult it at
    // least once on this input and to let the exception through.
    const Interrupt interrupt([] { throw Stop{}; });
    EXPECT_THROW(find_hierarchical_q_components(simplices, interrupt), Stop);
}

}  // namespace
}  // namespace facetry
