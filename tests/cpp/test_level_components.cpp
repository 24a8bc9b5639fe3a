#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "graph_q_components/level_components.hpp"
#include "lib/seeded_hash.hpp"

namespace facetry {
namespace {

std::vector<std::uint32_t> random_set(std::mt19937& random, std::size_t size, std::uint32_t universe) {
    std::vector<std::uint32_t> set;
    while (set.size() < size) {
        set.push_back(std::uniform_int_distribution<std::uint32_t>(0, universe - 1)(random));
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
    }
    return set;
}

// Joins of sets of very different and of equal sizes, disjoint, overlapping, nested and equal: the
// component that appears holds the union of the parts, with that union's hash, and the parts vanish
// as they were.
TEST(LevelComponents, JoinReportsTheUnionWithItsHash) {
    std::mt19937 random(17);
    const std::size_t sizes[] = {1, 2, 3, 7, 64, 1000};
    const std::uint32_t universes[] = {4, 100, 5000, 1u << 30};
    for (const std::size_t small : sizes) {
        for (const std::size_t large : sizes) {
            for (const std::uint32_t universe : universes) {
                if (small > universe || large > universe) continue;
                SCOPED_TRACE(std::to_string(small) + " and " + std::to_string(large) + " of " + std::to_string(universe));
                const auto x = random_set(random, small, universe), y = random_set(random, large, universe);
                LevelComponents level(1);
                ComponentChanges changes;
                const std::uint32_t a = level.add(x), b = level.add(y);
                level.finish_step(changes, {});
                changes.clear();
                level.join(level.root(a), level.root(b), changes);
                level.finish_step(changes, {});
                std::vector<std::uint32_t> expected;
                std::set_union(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(expected));
                ASSERT_EQ(changes.appeared.size(), 1u);
                EXPECT_EQ(changes.appeared[0].vertices, expected);
                EXPECT_EQ(changes.appeared[0].vertex_set_hash, set_hash(expected));
                ASSERT_EQ(changes.vanished.size(), 2u);
                EXPECT_EQ(changes.vanished[0].vertices, x);
                EXPECT_EQ(changes.vanished[1].vertices, y);
            }
        }
    }
}

}  // namespace
}  // namespace facetry
