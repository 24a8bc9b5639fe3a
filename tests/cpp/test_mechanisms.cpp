// Tests of mechanisms, not of results: each pins how a routine reaches its result (which pointers
// it rewrites), which no result shows. A change of mechanism may rewrite or drop them; the results
// stay pinned by the other tests.
#include <gtest/gtest.h>

#include <cstdint>

#include "lib/dsu.hpp"

namespace facetry {
namespace {

// find halves the path it walks: every other node on it then points at its grandparent.
TEST(DsuMechanism, FindHalvesThePath) {
    // Union by size never builds a long chain; write one by hand to see it halved.
    Dsu dsu(6);
    for (std::uint32_t x = 1; x < 6; ++x) dsu.parent[x] = x - 1;
    EXPECT_EQ(dsu.find(5), 0u);
    EXPECT_EQ(dsu.parent[5], 3u);
    EXPECT_EQ(dsu.parent[3], 1u);
    EXPECT_EQ(dsu.find(5), 0u);
    EXPECT_EQ(dsu.parent[5], 1u);
}

// A union hangs the absorbed root directly under the surviving one.
TEST(DsuMechanism, UnionLinksRootToRoot) {
    Dsu dsu(3);
    dsu.unite(0, 1);
    EXPECT_EQ(dsu.parent[1], 0u);
    dsu.unite(2, 1);
    EXPECT_EQ(dsu.parent[2], 0u);
}

}  // namespace
}  // namespace facetry
