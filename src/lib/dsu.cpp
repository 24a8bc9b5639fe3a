#include "lib/dsu.hpp"

#include <numeric>
#include <utility>

#include "lib/size_limit.hpp"

namespace facetry {

Dsu::Dsu(std::uint32_t singletons) : parent(singletons), size(singletons, 1), next(singletons) {
    std::iota(parent.begin(), parent.end(), 0u);
    std::iota(next.begin(), next.end(), 0u);
}

std::uint32_t Dsu::add() {
    const std::uint32_t x = checked_count(parent.size(), "union-find elements", kNone - 1);
    parent.push_back(x);
    size.push_back(1);
    next.push_back(x);
    return x;
}

std::uint32_t Dsu::find(std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

bool Dsu::unite(std::uint32_t a, std::uint32_t b) {
    std::uint32_t surviving = find(a);
    std::uint32_t absorbed = find(b);
    if (surviving == absorbed) return false;
    if (size[surviving] < size[absorbed]) std::swap(surviving, absorbed);
    parent[absorbed] = surviving;
    size[surviving] += size[absorbed];
    // Exchanging the successors of two nodes on different cycles joins the cycles into one.
    std::swap(next[surviving], next[absorbed]);
    return true;
}

}  // namespace facetry
