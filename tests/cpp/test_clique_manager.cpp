/*
 * Exercises a registry of vertex sets in which ids count up from 0 in order of first registration
 * and a repeated set gets no new one. A set can be reached by id, by contents or through the ids
 * of its size, and the tests check that these routes agree. They also read pool and ids_by_size
 * directly, to see what is stored. The last test covers combinations_recursive, which passes the
 * k-subsets of an ascending list to a callback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graph_q_components/clique_manager.hpp"

namespace facetry {
namespace {

// Spans have no equality operator, so the ids are copied into a vector that can be compared.
std::vector<CliqueId> ids(std::span<const CliqueId> span) { return {span.begin(), span.end()}; }
Clique stored(const CliqueManager& registry, CliqueId id) {
    const std::span<const Vertex> c = registry.clique(id);
    return {c.begin(), c.end()};
}

TEST(CliqueManager, EmptyRegistry) {
    const CliqueManager registry;
    EXPECT_EQ(registry.size(), 0u);
    EXPECT_EQ(registry.find(Clique{1}), std::nullopt);
    EXPECT_EQ(registry.find(Clique{}), std::nullopt);
    EXPECT_TRUE(registry.ids_of_size(0).empty());
    EXPECT_TRUE(registry.ids_of_size(3).empty());
}

TEST(CliqueManager, KnownSetIsIgnored) {
    CliqueManager registry;
    registry.add_clique(Clique{1, 2});
    registry.add_clique(Clique{1, 2});
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_EQ(ids(registry.ids_of_size(2)), std::vector<CliqueId>{0});
    EXPECT_EQ(stored(registry, 0), (Clique{1, 2}));
    // Two vertices and not four: the repeated call left nothing behind in the pool.
    EXPECT_EQ(registry.pool.size(), 2u);
}

TEST(CliqueManager, IdsInFirstRegistrationOrder) {
    CliqueManager registry;
    // The fourth set repeats the first, so ids 0, 1 and 2 go to {5}, {1} and {1, 5}.
    for (const Clique& c : {Clique{5}, Clique{1}, Clique{1, 5}, Clique{5}}) registry.add_clique(c);
    ASSERT_EQ(registry.size(), 3u);
    EXPECT_EQ(ids(registry.ids_of_size(1)), (std::vector<CliqueId>{0, 1}));
    EXPECT_EQ(ids(registry.ids_of_size(2)), std::vector<CliqueId>{2});
    EXPECT_TRUE(registry.ids_of_size(0).empty());
    EXPECT_TRUE(registry.ids_of_size(3).empty());
    EXPECT_EQ(stored(registry, 0), Clique{5});
    EXPECT_EQ(stored(registry, 1), Clique{1});
    EXPECT_EQ(stored(registry, 2), (Clique{1, 5}));
    EXPECT_EQ(registry.find(Clique{5}), 0u);
    EXPECT_EQ(registry.find(Clique{1}), 1u);
    EXPECT_EQ(registry.find(Clique{1, 5}), 2u);
    EXPECT_EQ(registry.find(Clique{5, 1}), std::nullopt);  // sets are compared as stored, ascending
    // The stored {1, 5} is a prefix of this set, so agreeing on the common vertices must not count
    // as a match.
    EXPECT_EQ(registry.find(Clique{1, 5, 7}), std::nullopt);
}

TEST(CliqueManager, EmptySetIsASetLikeAnyOther) {
    CliqueManager registry;
    registry.add_clique(Clique{4});
    registry.add_clique(Clique{});
    registry.add_clique(Clique{});
    EXPECT_EQ(registry.size(), 2u);
    // {4} took id 0 and the first empty set id 1; the second empty set was recognised as a repeat.
    EXPECT_EQ(ids(registry.ids_of_size(0)), std::vector<CliqueId>{1});
    EXPECT_EQ(registry.find(Clique{}), 1u);
    EXPECT_TRUE(registry.clique(1).empty());
}

TEST(CliqueManager, PrefixOfAStoredCliqueCanBeRegistered) {
    // The span handed in points into the pool, which registering it makes grow.
    CliqueManager registry;
    registry.add_clique(Clique{1, 2, 3, 4});
    // Clique 0 is fetched anew on each pass, because a span taken before a registration may point
    // to storage the pool has since left. Lengths 3, 2 and 1 become ids 1, 2 and 3.
    for (std::size_t length = 3; length > 0; --length) registry.add_clique(registry.clique(0).first(length));
    ASSERT_EQ(registry.size(), 4u);
    EXPECT_EQ(stored(registry, 1), (Clique{1, 2, 3}));
    EXPECT_EQ(stored(registry, 2), (Clique{1, 2}));
    EXPECT_EQ(stored(registry, 3), Clique{1});
}

TEST(CliqueManager, ManySetsStayFindable) {
    // Enough sets for the table to grow many times, with keys that share prefixes and lengths.
    CliqueManager registry;
    // No set occurs twice in this list, so the position of a set in it is also the id the registry
    // must give it.
    std::vector<Clique> added;
    for (Vertex a = 0; a < 60; ++a) {
        for (Vertex b = a + 1; b < 60; b += 3) added.push_back({a, b});
        added.push_back({a});
        added.push_back({a, a + 100, a + 200});
    }
    for (const Clique& c : added) registry.add_clique(c);
    // Registering everything again must change neither the size nor any id.
    for (const Clique& c : added) registry.add_clique(c);
    ASSERT_EQ(registry.size(), added.size());
    for (CliqueId id = 0; id < added.size(); ++id) {
        ASSERT_EQ(registry.find(added[id]), id);
        ASSERT_EQ(stored(registry, id), added[id]);
    }
    // An id must have the size it is listed under, and the total must equal the number of sets, so
    // an id left out of its list would show.
    std::size_t listed = 0;
    for (std::size_t n = 0; n < registry.ids_by_size.size(); ++n) {
        const std::vector<CliqueId> of_size = ids(registry.ids_of_size(n));
        EXPECT_TRUE(std::is_sorted(of_size.begin(), of_size.end()));
        for (const CliqueId id : of_size) EXPECT_EQ(registry.clique(id).size(), n);
        listed += of_size.size();
    }
    EXPECT_EQ(listed, added.size());
}

TEST(CombinationsRecursive, EverySubsetOnceAscending) {
    const Clique elements{0, 2, 3, 5, 8, 9, 11, 14, 20, 21};
    std::vector<Vertex> current;
    for (std::size_t k = 1; k <= elements.size(); ++k) {
        std::vector<Clique> seen;
        combinations_recursive(elements, k, 0, current, [&](std::span<const Vertex> s) { seen.emplace_back(s.begin(), s.end()); });
        // Strictly increasing in lexicographic order and C(10, k) long: every k-subset exactly once.
        std::size_t binomial = 1;
        // Multiplying before dividing keeps every step exact, since the value after step i is
        // C(10, i + 1): for k = 3 it runs 10, 45, 120.
        for (std::size_t i = 0; i < k; ++i) binomial = binomial * (elements.size() - i) / (i + 1);
        ASSERT_EQ(seen.size(), binomial) << "k = " << k;
        // With greater_equal the search looks for a subset that is not less than its successor;
        // finding none proves the sequence strictly increasing.
        ASSERT_TRUE(std::adjacent_find(seen.begin(), seen.end(), std::greater_equal<>()) == seen.end());
        for (const Clique& s : seen) {
            ASSERT_EQ(s.size(), k);
            ASSERT_TRUE(std::includes(elements.begin(), elements.end(), s.begin(), s.end()));
        }
        // The next k reuses this scratch vector, so every element pushed must have been popped
        // again.
        ASSERT_TRUE(current.empty());
    }
}

}  // namespace
}  // namespace facetry
