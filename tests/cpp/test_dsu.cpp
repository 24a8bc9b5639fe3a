#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lib/dsu.hpp"

namespace facetry {
namespace {

// Sorting makes the result independent of the order in which members are visited.
std::vector<std::uint32_t> members_of(const Dsu& dsu, std::uint32_t root) {
    std::vector<std::uint32_t> members;
    dsu.for_each_member(root, [&](std::uint32_t x) { members.push_back(x); });
    std::sort(members.begin(), members.end());
    return members;
}

std::vector<std::uint32_t> roots_of(const Dsu& dsu) {
    std::vector<std::uint32_t> roots;
    for (std::uint32_t x = 0; x < dsu.parent.size(); ++x) {
        if (dsu.is_root(x)) roots.push_back(x);
    }
    return roots;
}

TEST(Dsu, SingletonsAndAdd) {
    Dsu dsu(3);
    EXPECT_EQ(roots_of(dsu), (std::vector<std::uint32_t>{0, 1, 2}));
    for (std::uint32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(dsu.find(x), x);
        EXPECT_EQ(members_of(dsu, x), std::vector<std::uint32_t>{x});
    }
    EXPECT_EQ(dsu.add(), 3u);
    EXPECT_EQ(dsu.element_count(), 4u);
    EXPECT_EQ(dsu.find(3), 3u);
    EXPECT_TRUE(Dsu().parent.empty());
}

TEST(Dsu, TieKeepsFirstArgumentsRootAndSmallerIsAbsorbed) {
    Dsu dsu(3);
    EXPECT_TRUE(dsu.unite(0, 1));
    EXPECT_EQ(dsu.find(1), 0u);
    EXPECT_TRUE(dsu.unite(2, 1));  // 1 < 2: root 0 survives although 2 came first
    EXPECT_EQ(dsu.find(2), 0u);
    EXPECT_EQ(dsu.size[0], 3u);
    EXPECT_EQ(members_of(dsu, 0), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_FALSE(dsu.unite(1, 2));
    EXPECT_FALSE(dsu.unite(0, 0));
    EXPECT_EQ(dsu.size[0], 3u);

    Dsu reversed(2);
    EXPECT_TRUE(reversed.unite(1, 0));
    EXPECT_EQ(reversed.find(0), 1u);
}

TEST(Dsu, AgreesWithNaiveLabelsUnderRandomUnions) {
    std::mt19937 rng(7);
    constexpr std::uint32_t n = 60;
    for (int round = 0; round < 50; ++round) {
        Dsu dsu(n);
        std::vector<std::uint32_t> label(n);
        for (std::uint32_t x = 0; x < n; ++x) label[x] = x;
        std::uniform_int_distribution<std::uint32_t> pick(0, n - 1);
        std::size_t merges = 0;
        for (int step = 0; step < 45; ++step) {
            const std::uint32_t a = pick(rng);
            const std::uint32_t b = pick(rng);
            // Taken before the labels change, so it is the reference's own answer to whether the
            // union joins two sets.
            const bool different = label[a] != label[b];
            ASSERT_EQ(dsu.unite(a, b), different);
            if (different) {
                ++merges;
                // Saved first because the loop overwrites label[b] too. label[a] differs from it
                // and so stays fixed while the loop reads it.
                const std::uint32_t gone = label[b];
                for (std::uint32_t& l : label) {
                    if (l == gone) l = label[a];
                }
            }
        }
        const std::vector<std::uint32_t> roots = roots_of(dsu);
        // Each successful union removes exactly one root, so 60 elements after 40 merges would
        // leave 20.
        ASSERT_EQ(roots.size(), n - merges);
        for (const std::uint32_t root : roots) {
            std::vector<std::uint32_t> expected;
            for (std::uint32_t x = 0; x < n; ++x) {
                if (label[x] == label[root]) expected.push_back(x);
            }
            ASSERT_EQ(members_of(dsu, root), expected);
            ASSERT_EQ(dsu.size[root], expected.size());
            for (const std::uint32_t x : expected) ASSERT_EQ(dsu.find(x), root);
        }
    }
}

}  // namespace
}  // namespace facetry
