// Dsu: disjoint-set union over dense elements 0..n-1, the one of the core: union by size (a tie
// keeps the first argument's root), path halving, and each component's members kept as a circular
// list through `next`, so a union splices two member lists in O(1) and a component can be walked
// without scanning every element. find and unite cost O(α(n)) amortised; add costs O(1) amortised.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "lib/ids.hpp"

namespace facetry {

struct Dsu {
    std::vector<std::uint32_t> parent;  // parent[x] == x at a root
    std::vector<std::uint32_t> size;    // member count, meaningful at roots
    std::vector<std::uint32_t> next;    // circular member list: the members of root r are r, next[r], ...

    Dsu() = default;
    explicit Dsu(std::uint32_t singletons);  // elements 0..singletons-1, each its own component

    std::uint32_t element_count() const { return static_cast<std::uint32_t>(parent.size()); }
    std::uint32_t add();                           // a new singleton; returns its element, element_count() before
    // x < element_count(). Inline: the overlap engine calls these in its innermost loops.
    std::uint32_t find(std::uint32_t x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }

    bool unite(std::uint32_t a, std::uint32_t b) {  // true when two different components merged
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
    bool is_root(std::uint32_t x) const { return parent[x] == x; }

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
