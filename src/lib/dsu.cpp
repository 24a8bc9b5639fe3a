#include "lib/dsu.hpp"

#include <numeric>

#include "lib/huge_pages.hpp"
#include "lib/ids.hpp"
#include "lib/size_limit.hpp"

namespace facetry {

Dsu::Dsu(std::uint32_t singletons)
    : parent(huge_page_vector<std::uint32_t>(singletons)), size(huge_page_vector<std::uint32_t>(singletons, 1)),
      next(huge_page_vector<std::uint32_t>(singletons)) {
    std::iota(parent.begin(), parent.end(), 0u);
    std::iota(next.begin(), next.end(), 0u);
}

std::uint32_t Dsu::add() {
    const std::uint32_t x = checked_count(parent.size(), "union-find elements", kNoId - 1);
    parent.push_back(x);
    size.push_back(1);
    next.push_back(x);
    return x;
}

}  // namespace facetry
