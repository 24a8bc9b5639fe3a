// Disjoint-set union over dense elements 0..n-1, for the q-faces of one level: union by size (a tie
// keeps the first argument's root), full path compression, and each component's members kept as a
// circular list through `next`, so a union splices two member lists in O(1) instead of copying them.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace facetry {

struct Dsu {
    static constexpr std::uint32_t kAbsent = std::numeric_limits<std::uint32_t>::max();

    std::vector<std::uint32_t> parent;  // parent[x] == x at a root; kAbsent for an element never added
    std::vector<std::uint32_t> size;    // member count, meaningful at roots
    std::vector<std::uint32_t> next;    // circular member list: the members of root r are r, next[r], ...

    Dsu() = default;
    explicit Dsu(std::uint32_t singletons);  // elements 0..singletons-1, each its own component

    void make_set(std::uint32_t x);                // no-op when x was added before
    std::optional<std::uint32_t> find(std::uint32_t x);
    bool unite(std::uint32_t a, std::uint32_t b);  // true when two different components merged
    bool is_root(std::uint32_t x) const { return x < parent.size() && parent[x] == x; }

    template <class Visit>
    void for_each_member(std::uint32_t root, Visit&& visit) const {
        std::uint32_t x = root;
        do {
            visit(x);
            x = next[x];
        } while (x != root);
    }
};

}  // namespace facetry
