#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "graph_q_components/dsu.hpp"

namespace facetry {
namespace {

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

TEST(Dsu, EmptyKnowsNothing) {
    Dsu dsu;
    EXPECT_EQ(dsu.find(0), std::nullopt);
    EXPECT_EQ(dsu.find(123), std::nullopt);
    EXPECT_FALSE(dsu.unite(0, 1));
    EXPECT_FALSE(dsu.is_root(0));
    EXPECT_TRUE(dsu.parent.empty());
}

TEST(Dsu, SingletonConstructor) {
    Dsu dsu(3);
    EXPECT_EQ(roots_of(dsu), (std::vector<std::uint32_t>{0, 1, 2}));
    for (std::uint32_t x = 0; x < 3; ++x) {
        EXPECT_EQ(dsu.find(x), x);
        EXPECT_EQ(members_of(dsu, x), std::vector<std::uint32_t>{x});
    }
    EXPECT_EQ(dsu.find(3), std::nullopt);
}

TEST(Dsu, MakeSetLeavesGapsAbsent) {
    Dsu dsu;
    dsu.make_set(5);
    dsu.make_set(3);
    EXPECT_EQ(dsu.find(5), 5u);
    EXPECT_EQ(dsu.find(3), 3u);
    EXPECT_EQ(dsu.find(4), std::nullopt);
    EXPECT_EQ(dsu.parent[4], Dsu::kAbsent);
    EXPECT_FALSE(dsu.unite(5, 4));
    EXPECT_EQ(roots_of(dsu), (std::vector<std::uint32_t>{3, 5}));
}

class DsuOfThreeAndFive : public testing::Test {
protected:
    void SetUp() override {
        dsu.make_set(3);
        dsu.make_set(5);
    }
    Dsu dsu;
};

TEST_F(DsuOfThreeAndFive, TieKeepsFirstArgumentsRoot) {
    EXPECT_TRUE(dsu.unite(3, 5));
    EXPECT_EQ(dsu.parent[5], 3u);
    EXPECT_EQ(dsu.size[3], 2u);
    EXPECT_EQ(members_of(dsu, 3), (std::vector<std::uint32_t>{3, 5}));
    EXPECT_EQ(roots_of(dsu), std::vector<std::uint32_t>{3});

    Dsu reversed;
    reversed.make_set(3);
    reversed.make_set(5);
    EXPECT_TRUE(reversed.unite(5, 3));
    EXPECT_EQ(reversed.parent[3], 5u);
}

TEST_F(DsuOfThreeAndFive, SmallerComponentIsAbsorbed) {
    dsu.make_set(7);
    ASSERT_TRUE(dsu.unite(3, 5));
    EXPECT_TRUE(dsu.unite(7, 3));  // 1 < 2: root 3 survives although 7 came first
    EXPECT_EQ(dsu.parent[7], 3u);
    EXPECT_EQ(dsu.size[3], 3u);
    EXPECT_EQ(members_of(dsu, 3), (std::vector<std::uint32_t>{3, 5, 7}));
}

TEST_F(DsuOfThreeAndFive, NoOpUnions) {
    ASSERT_TRUE(dsu.unite(3, 5));
    const Dsu before = dsu;
    EXPECT_FALSE(dsu.unite(3, 3));
    EXPECT_FALSE(dsu.unite(5, 3));
    EXPECT_FALSE(dsu.unite(3, 9));  // never added, beyond the vectors
    EXPECT_FALSE(dsu.unite(9, 5));
    EXPECT_FALSE(dsu.unite(4, 3));  // never added, inside the vectors
    EXPECT_EQ(dsu.parent, before.parent);
    EXPECT_EQ(dsu.size[3], 2u);
    EXPECT_EQ(members_of(dsu, 3), (std::vector<std::uint32_t>{3, 5}));
}

TEST_F(DsuOfThreeAndFive, MakeSetOfAbsorbedElementChangesNothing) {
    ASSERT_TRUE(dsu.unite(3, 5));
    dsu.make_set(5);
    dsu.make_set(3);
    EXPECT_EQ(dsu.parent[5], 3u);
    EXPECT_EQ(dsu.size[3], 2u);
    EXPECT_EQ(members_of(dsu, 3), (std::vector<std::uint32_t>{3, 5}));
}

TEST(Dsu, FindCompressesThePath) {
    Dsu dsu;
    for (std::uint32_t x = 1; x <= 4; ++x) dsu.make_set(x);
    ASSERT_TRUE(dsu.unite(2, 4));
    ASSERT_TRUE(dsu.unite(1, 3));
    ASSERT_TRUE(dsu.unite(1, 2));
    EXPECT_EQ(dsu.parent[4], 2u);
    EXPECT_EQ(dsu.parent[2], 1u);
    EXPECT_EQ(dsu.find(4), 1u);
    EXPECT_EQ(dsu.parent[4], 1u);
    EXPECT_EQ(members_of(dsu, 1), (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST(Dsu, LongChainIsFullyCompressed) {
    // Union by size never builds a long chain; write one by hand to see every link rewritten.
    Dsu dsu(6);
    for (std::uint32_t x = 1; x < 6; ++x) dsu.parent[x] = x - 1;
    EXPECT_EQ(dsu.find(5), 0u);
    for (std::uint32_t x = 1; x < 6; ++x) EXPECT_EQ(dsu.parent[x], 0u) << x;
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
            const bool different = label[a] != label[b];
            ASSERT_EQ(dsu.unite(a, b), different);
            if (different) {
                ++merges;
                const std::uint32_t gone = label[b];
                for (std::uint32_t& l : label) {
                    if (l == gone) l = label[a];
                }
            }
        }
        const std::vector<std::uint32_t> roots = roots_of(dsu);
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
