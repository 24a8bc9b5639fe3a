// q-connectivity computed naively from its definition, for the fuzz harnesses: at level q the
// simplices of at least q + 1 vertices take part, two are q-near when they share at least q + 1
// vertices, and the components are the classes of the transitive closure. Inputs are tiny, so every
// pair is compared and every vertex subset tried; nothing here shares code with the library.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "lib/types.hpp"
#include "../tests/cpp/nested_levels.hpp"

namespace facetry::fuzz {

[[noreturn]] inline void mismatch(const char* what) {
    std::fprintf(stderr, "MISMATCH: %s\n", what);
    std::abort();
}

inline void expect(bool holds, const char* what) {
    if (!holds) mismatch(what);
}

// Classes of the transitive closure of near(i, j) over 0..n-1, each ascending, in ascending order
// of their smallest member.
template <class Near>
std::vector<std::vector<std::uint32_t>> closure_classes(std::uint32_t n, Near&& near) {
    std::vector<std::uint8_t> placed(n, 0);
    std::vector<std::vector<std::uint32_t>> classes;
    for (std::uint32_t start = 0; start < n; ++start) {
        if (placed[start]) continue;
        placed[start] = 1;
        auto& members = classes.emplace_back(1, start);
        for (std::size_t next = 0; next < members.size(); ++next)  // breadth first over near pairs
            for (std::uint32_t j = 0; j < n; ++j)
                if (!placed[j] && near(members[next], j)) {
                    placed[j] = 1;
                    members.push_back(j);
                }
        std::sort(members.begin(), members.end());
    }
    return classes;
}

// Components of an explicit simplex list: entry q holds the components of level q as ascending
// simplex indices, ordered by smallest index. No levels for an empty list, one empty level when every
// simplex is empty, otherwise one level per q from 0 to the largest dimension.
inline NestedLevels<SimplexIndex> simplex_list_components(const std::vector<std::vector<Vertex>>& simplices) {
    std::vector<std::set<Vertex>> sets;
    for (const auto& s : simplices) sets.emplace_back(s.begin(), s.end());
    if (sets.empty()) return {};
    std::size_t largest = 0;
    for (const auto& s : sets) largest = std::max(largest, s.size());
    if (largest == 0) return NestedLevels<SimplexIndex>(1);
    NestedLevels<SimplexIndex> levels;
    for (std::size_t q = 0; q < largest; ++q) {
        std::vector<std::uint32_t> taking_part;
        for (std::uint32_t i = 0; i < sets.size(); ++i)
            if (sets[i].size() >= q + 1) taking_part.push_back(i);
        auto shared = [&](std::uint32_t a, std::uint32_t b) {
            std::size_t count = 0;
            for (Vertex v : sets[taking_part[a]]) count += sets[taking_part[b]].count(v);
            return count;
        };
        auto& level = levels.emplace_back();
        for (const auto& members : closure_classes(static_cast<std::uint32_t>(taking_part.size()),
                                                   [&](auto a, auto b) { return shared(a, b) >= q + 1; })) {
            auto& component = level.emplace_back();
            for (std::uint32_t m : members) component.push_back(taking_part[m]);
        }
    }
    return levels;
}

// A small undirected graph over at most 32 labelled vertices, each an endpoint of some edge.
struct SmallGraph {
    std::vector<Vertex> vertices;          // ascending, distinct
    std::vector<std::uint32_t> adjacent;   // by position in `vertices`: bit j set when adjacent to j
                                           // (bit i of row i for a self-loop)
};

inline SmallGraph small_graph(const std::vector<Edge>& edges) {
    SmallGraph g;
    for (const Edge& e : edges) {
        g.vertices.push_back(e.u);
        g.vertices.push_back(e.v);
    }
    std::sort(g.vertices.begin(), g.vertices.end());
    g.vertices.erase(std::unique(g.vertices.begin(), g.vertices.end()), g.vertices.end());
    g.adjacent.assign(g.vertices.size(), 0);
    auto position = [&](Vertex v) {
        return static_cast<std::uint32_t>(std::lower_bound(g.vertices.begin(), g.vertices.end(), v) - g.vertices.begin());
    };
    for (const Edge& e : edges) {
        g.adjacent[position(e.u)] |= 1u << position(e.v);
        g.adjacent[position(e.v)] |= 1u << position(e.u);
    }
    return g;
}

// Every clique of at most `bound` vertices, as a bit mask over positions in g.vertices, ordered by
// size and within a size lexicographically by ascending positions.
inline std::vector<std::uint32_t> cliques_up_to(const SmallGraph& g, std::uint32_t bound) {
    const auto n = static_cast<std::uint32_t>(g.vertices.size());
    std::vector<std::uint32_t> cliques;
    for (std::uint32_t mask = 1; mask < (1u << n); ++mask) {
        if (static_cast<std::uint32_t>(std::popcount(mask)) > bound) continue;
        bool complete = true;
        for (std::uint32_t i = 0; i < n && complete; ++i)
            if (mask >> i & 1u) complete = (mask & ~(g.adjacent[i] | 1u << i)) == 0;
        if (complete) cliques.push_back(mask);
    }
    // Among sets of one size, the lexicographically smaller ascending sequence is the one holding the
    // lowest position where the two differ.
    std::sort(cliques.begin(), cliques.end(), [](std::uint32_t a, std::uint32_t b) {
        if (std::popcount(a) != std::popcount(b)) return std::popcount(a) < std::popcount(b);
        const std::uint32_t differ = a ^ b;
        return (a & differ & (~differ + 1)) != 0;
    });
    return cliques;
}

inline std::uint32_t clique_bound(const SmallGraph& g, CliqueBound max_q) {
    if (!max_q) return static_cast<std::uint32_t>(g.vertices.size());
    return std::max(*max_q, 1u);
}

// Components of the clique complex (cliques of at most K vertices) per level, each the ascending
// union of its cliques' labels; each level sorted, so two results compare as multisets.
inline NestedLevels<Vertex> graph_components(const SmallGraph& g, CliqueBound max_q) {
    const std::vector<std::uint32_t> cliques = cliques_up_to(g, clique_bound(g, max_q));
    std::uint32_t largest = 0;
    for (std::uint32_t c : cliques) largest = std::max(largest, static_cast<std::uint32_t>(std::popcount(c)));
    NestedLevels<Vertex> levels(largest);
    for (std::uint32_t q = 0; q < largest; ++q) {
        std::vector<std::uint32_t> taking_part;
        for (std::uint32_t c : cliques)
            if (static_cast<std::uint32_t>(std::popcount(c)) >= q + 1) taking_part.push_back(c);
        const auto classes = closure_classes(static_cast<std::uint32_t>(taking_part.size()), [&](auto a, auto b) {
            return static_cast<std::uint32_t>(std::popcount(taking_part[a] & taking_part[b])) >= q + 1;
        });
        for (const auto& members : classes) {
            std::uint32_t cover = 0;
            for (std::uint32_t m : members) cover |= taking_part[m];
            auto& component = levels[q].emplace_back();
            for (std::uint32_t i = 0; i < g.vertices.size(); ++i)
                if (cover >> i & 1u) component.push_back(g.vertices[i]);
        }
        std::sort(levels[q].begin(), levels[q].end());
    }
    return levels;
}

inline bool strictly_ascending(const std::vector<std::uint32_t>& values) {
    return std::adjacent_find(values.begin(), values.end(), std::greater_equal<>()) == values.end();
}

}  // namespace facetry::fuzz
