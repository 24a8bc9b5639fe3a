// Tests of mechanisms, not of results: each pins how a routine reaches its result (which pointers
// it rewrites), which no result shows. A change of mechanism may rewrite or drop them; the results
// stay pinned by the other tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "lib/dsu.hpp"
#include "lib/huge_pages.hpp"
#include "lib/tuning.hpp"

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

// The VmFlags of the mapping that holds `address` in /proc/self/smaps ("" when none is found).
std::string mapping_flags(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t low = 0, high = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> low >> dash >> high && dash == '-') {
            inside = low <= at && at < high;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

#if defined(__linux__) && defined(MADV_HUGEPAGE)
// Whether this system marks a mapping advised for huge pages in smaps: a user-mode emulator takes the
// advice without passing it on, and a kernel may refuse it.
bool advice_is_marked() {
    const std::size_t bytes = std::size_t{8} << 20;
    void* const region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) return false;
    const auto low = (reinterpret_cast<std::uintptr_t>(region) + (std::uintptr_t{1} << 21) - 1) & ~((std::uintptr_t{1} << 21) - 1);
    const bool marked = madvise(reinterpret_cast<void*>(low), std::size_t{2} << 20, MADV_HUGEPAGE) == 0 &&
                        mapping_flags(reinterpret_cast<const void*>(low)).find(" hg") != std::string::npos;
    munmap(region, bytes);
    return marked;
}
#endif

// An array from its size threshold on asks for 2 MB pages before it is written, and holds its
// values whatever the pages it gets; one below the threshold is left alone.
TEST(HugePagesMechanism, LargeArraysAreAdvisedBeforeTheyAreFilled) {
    Tuning t;
    t.memory.huge_pages_from = std::size_t{4} << 20;
    const TuningScope scope(t);
    const std::vector<std::uint32_t> large = huge_page_vector<std::uint32_t>(std::size_t{3} << 20, 7);
    const std::vector<std::uint32_t> small = huge_page_vector<std::uint32_t>(std::size_t{1} << 19, 7);
    EXPECT_EQ(large.size(), std::size_t{3} << 20);
    EXPECT_EQ(large.front(), 7u);
    EXPECT_EQ(large.back(), 7u);
    EXPECT_TRUE(huge_page_vector<std::uint64_t>(0).empty());
    advise_huge_pages(nullptr, std::size_t{1} << 30);  // nothing to advise
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (!advice_is_marked()) GTEST_SKIP() << "this system does not mark advised mappings";
    // The 2 MB boundary past the array's middle starts a whole advised page inside it.
    const std::uintptr_t middle = reinterpret_cast<std::uintptr_t>(large.data() + large.size() / 2);
    const auto boundary = reinterpret_cast<const void*>((middle + (std::uintptr_t{1} << 21) - 1) & ~((std::uintptr_t{1} << 21) - 1));
    EXPECT_NE(mapping_flags(boundary).find(" hg"), std::string::npos) << mapping_flags(boundary);
    EXPECT_EQ(mapping_flags(small.data() + small.size() / 2).find(" hg"), std::string::npos);
#endif
}

}  // namespace
}  // namespace facetry
