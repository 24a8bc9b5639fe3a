#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <vector>

#include "lib/equal_sets.hpp"
#include "lib/ids.hpp"

namespace facetry {
namespace {

using Sets = std::vector<std::vector<std::uint32_t>>;

// The grouping by definition: a group per distinct non-empty set, numbered by its first occurrence.
EqualSetGroups brute_force_groups(const Sets& sets) {
    EqualSetGroups groups;
    std::map<std::vector<std::uint32_t>, std::uint32_t> group_of_set;
    for (std::uint32_t i = 0; i < sets.size(); ++i) {
        if (sets[i].empty()) {
            groups.group_of.push_back(kNoId);
            continue;
        }
        const auto [it, added] = group_of_set.try_emplace(sets[i], static_cast<std::uint32_t>(groups.first.size()));
        if (added) groups.first.push_back(i);
        groups.group_of.push_back(it->second);
    }
    return groups;
}

EqualSetGroups grouped(const Sets& sets) {
    return group_equal_sets(
        static_cast<std::uint32_t>(sets.size()), [&](std::uint32_t i) { return std::span<const std::uint32_t>(sets[i]); },
        Interrupt{});
}

// Many repeats of few sets (the table stays small), mostly distinct sets (it doubles many times), and
// sets differing in one member or in length only (in the weak-hash build they collide by hash and
// only their content tells them apart).
TEST(EqualSets, GroupsAsTheDefinitionOnRandomFamilies) {
    struct Case {
        const char* name;
        std::uint32_t count, largest_size, vertices;
    };
    const Case cases[] = {{"repeats", 3000, 3, 4}, {"mostly_distinct", 3000, 8, 1000}, {"near_equal", 2000, 5, 7}};
    std::mt19937 random(7);
    const auto below = [&](std::uint32_t bound) { return static_cast<std::uint32_t>(random() % bound); };
    for (const Case& c : cases) {
        Sets sets(c.count);
        for (auto& set : sets) {
            const std::uint32_t size = below(c.largest_size + 1);
            for (std::uint32_t k = 0; k < size; ++k) set.push_back(below(c.vertices));
            std::sort(set.begin(), set.end());
            set.erase(std::unique(set.begin(), set.end()), set.end());
        }
        const EqualSetGroups expected = brute_force_groups(sets), actual = grouped(sets);
        EXPECT_EQ(actual.group_of, expected.group_of) << c.name;
        EXPECT_EQ(actual.first, expected.first) << c.name;
    }
}

TEST(EqualSets, EmptyInputsAndPrefixes) {
    const Sets sets{{}, {1, 2}, {1}, {}, {1, 2}, {1, 2, 3}, {1}};
    const EqualSetGroups groups = grouped(sets);
    EXPECT_EQ(groups.group_of, (std::vector<std::uint32_t>{kNoId, 0, 1, kNoId, 0, 2, 1}));
    EXPECT_EQ(groups.first, (std::vector<std::uint32_t>{1, 2, 5}));
    EXPECT_TRUE(grouped({}).first.empty());
    EXPECT_EQ(grouped({{}, {}}).group_of, (std::vector<std::uint32_t>{kNoId, kNoId}));
}

}  // namespace
}  // namespace facetry
