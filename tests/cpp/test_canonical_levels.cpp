#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/canonical_levels.hpp"
#include "graph_q_components/q_connected_components.hpp"
#include "lib/hierarchical_q_components.hpp"
#include "lib/tuning.hpp"

namespace facetry::engine {
namespace {

using Component = std::vector<Vertex>;
using Sets = std::vector<Component>;  // the components of one level

std::vector<Sets> levels_of(const std::vector<std::int64_t>& levels, const Rows& rows) {
    std::vector<Sets> result;
    for (std::size_t q = 0; q + 1 < levels.size(); ++q) {
        Sets& level = result.emplace_back();
        for (auto c = static_cast<std::size_t>(levels[q]); c < static_cast<std::size_t>(levels[q + 1]); ++c) {
            level.emplace_back(rows.values.begin() + static_cast<std::ptrdiff_t>(rows.offsets[c]),
                               rows.values.begin() + static_cast<std::ptrdiff_t>(rows.offsets[c + 1]));
        }
    }
    return result;
}

template <class Member>
std::vector<Sets> sorted_levels(const std::vector<FlatComponents<Member>>& core) {
    std::vector<Sets> result;
    for (const FlatComponents<Member>& level : core) {
        Sets& sorted = result.emplace_back();
        for (const auto component : level) sorted.emplace_back(component.begin(), component.end());
        std::sort(sorted.begin(), sorted.end());
    }
    return result;
}

// The components are ordered by a radix sort of their first two vertices (a comparison sort for few
// components) and then compared in full where those agree.
class CanonicalGraphLevels : public testing::TestWithParam<std::size_t> {
protected:
    VertexLevels flattened(const ComponentLevels& levels) const {
        Tuning tuning;
        tuning.numbering.radix_sort_from = GetParam();
        const TuningScope scope(tuning);
        return flatten_vertex_levels(levels, {});
    }
};

TEST_P(CanonicalGraphLevels, AreTheCoresInLexicographicOrder) {
    std::mt19937 random(5);
    // Small labels leave the keys' high digits alike (their passes skipped); spread ones vary them all.
    for (const Vertex spread : {Vertex{1}, Vertex{300'000'007}}) {
        for (int round = 0; round < 40; ++round) {
            std::vector<Edge> edges(random() % 60);
            for (Edge& edge : edges) {
                edge = {static_cast<Vertex>(random() % 14) * spread, static_cast<Vertex>(random() % 14) * spread};
            }
            const GraphComponentLevels core = find_all_q_connected_components(edges, std::nullopt);
            const VertexLevels flat = flattened(core.levels);
            ASSERT_EQ(flat.vertices.offsets.back(), static_cast<std::int64_t>(flat.vertices.values.size()));
            const std::vector<Sets> levels = levels_of(flat.levels, flat.vertices);
            for (const Sets& level : levels) EXPECT_TRUE(std::is_sorted(level.begin(), level.end()));
            EXPECT_EQ(levels, sorted_levels(core.levels));
        }
    }
}

// Level 1 of triangles 134, 234, 156, 256 and the path 7-8-9: {1, 2, 3, 4} and {1, 2, 5, 6} begin
// alike, and the edges come before them only by their first vertex.
TEST_P(CanonicalGraphLevels, ComponentsThatBeginAlikeAreComparedInFull) {
    const std::vector<Edge> edges{{9, 8}, {8, 7}, {2, 6}, {2, 5}, {5, 6}, {1, 6}, {1, 5},
                                  {2, 4}, {2, 3}, {3, 4}, {1, 4}, {1, 3}, {0, 10}};
    const VertexLevels flat = flattened(find_all_q_connected_components(edges, std::nullopt).levels);
    const std::vector<Sets> expected{
        {{0, 10}, {1, 2, 3, 4, 5, 6}, {7, 8, 9}},
        {{0, 10}, {1, 2, 3, 4}, {1, 2, 5, 6}, {7, 8}, {8, 9}},
        {{1, 3, 4}, {1, 5, 6}, {2, 3, 4}, {2, 5, 6}},
    };
    EXPECT_EQ(levels_of(flat.levels, flat.vertices), expected);
}

INSTANTIATE_TEST_SUITE_P(SortedBy, CanonicalGraphLevels, testing::Values(std::size_t{0}, std::size_t{1} << 16),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                             return param.param == 0 ? std::string("RadixPasses") : std::string("Comparisons");
                         });

// Small labels index the union's table directly, labels spread over 32 bits go through their ranks.
// Few labels make every union a large share of the table (read in order), many make most unions
// small (sorted); single simplices are copies of their sorted rows.
TEST(CanonicalLevels, SimplexUnionsWithSmallAndSpreadLabels) {
    std::mt19937 random(9);
    for (const auto& [spread, labels] : {std::pair{Vertex{1}, 10U}, std::pair{Vertex{65'537}, 10U},
                                        std::pair{Vertex{1}, 300U}, std::pair{Vertex{65'537}, 300U}}) {
        for (int round = 0; round < 40; ++round) {
            std::vector<std::vector<Vertex>> simplices(random() % 60);
            std::vector<std::int64_t> offsets{0};
            std::vector<Vertex> vertices;
            for (std::vector<Vertex>& simplex : simplices) {
                simplex.resize(random() % 6);
                for (Vertex& v : simplex) v = static_cast<Vertex>(random() % labels) * spread;
                vertices.insert(vertices.end(), simplex.begin(), simplex.end());
                offsets.push_back(static_cast<std::int64_t>(vertices.size()));
            }
            const SimplexHierarchy core = find_hierarchical_q_components(simplices);
            const SimplexLevels flat = flatten_simplex_levels(core, {offsets, vertices}, {});
            const std::vector<Sets> members = levels_of(flat.levels, flat.members);
            const std::vector<Sets> unions = levels_of(flat.levels, flat.vertices);
            EXPECT_EQ(members, sorted_levels(core));  // already in the canonical order
            for (std::size_t q = 0; q < members.size(); ++q) {
                for (std::size_t c = 0; c < members[q].size(); ++c) {
                    std::set<Vertex> united;
                    for (const Vertex s : members[q][c]) united.insert(simplices[s].begin(), simplices[s].end());
                    EXPECT_EQ(unions[q][c], Component(united.begin(), united.end()));
                }
            }
        }
    }
}

}  // namespace
}  // namespace facetry::engine
