/*
 * Keeps the sets in three parallel arrays, where kAbsent in `parent` marks an index that growth
 * passed over. Adding an element may grow the arrays; looking up or uniting an absent one changes
 * nothing.
 */
#include "graph_q_components/dsu.hpp"

#include <numeric>
#include <utility>

namespace facetry {

Dsu::Dsu(std::uint32_t singletons) : parent(singletons), size(singletons, 1), next(singletons) {
    std::iota(parent.begin(), parent.end(), 0u);
    std::iota(next.begin(), next.end(), 0u);
}

void Dsu::make_set(std::uint32_t x) {
    if (x >= parent.size()) {
        const std::size_t grown = std::size_t{x} + 1;
        parent.resize(grown, kAbsent);
        size.resize(grown, 0);
        next.resize(grown, kAbsent);
    } else if (parent[x] != kAbsent) {
        return;
    }
    // Also reached for a gap: make_set(5) on an empty structure leaves 0 to 4 absent, and a later
    // make_set(2) fills in its own slot alone.
    parent[x] = x;
    size[x] = 1;
    next[x] = x;
}

std::optional<std::uint32_t> Dsu::find(std::uint32_t x) {
    if (x >= parent.size() || parent[x] == kAbsent) return std::nullopt;
    std::uint32_t root = x;
    while (parent[root] != root) root = parent[root];
    while (parent[x] != root) x = std::exchange(parent[x], root);
    return root;
}

bool Dsu::unite(std::uint32_t a, std::uint32_t b) {
    const std::optional<std::uint32_t> ra = find(a);
    const std::optional<std::uint32_t> rb = find(b);
    if (!ra || !rb || *ra == *rb) return false;
    std::uint32_t surviving = *ra;
    std::uint32_t absorbed = *rb;
    // With sizes 2 and 5 the second root survives with size 7.
    if (size[surviving] < size[absorbed]) std::swap(surviving, absorbed);
    parent[absorbed] = surviving;
    size[surviving] += size[absorbed];
    // Exchanging the successors of two nodes on different cycles joins the cycles into one.
    std::swap(next[surviving], next[absorbed]);
    return true;
}

}  // namespace facetry
