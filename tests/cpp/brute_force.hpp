// q-connectivity computed naively from its definitions, the one reference of the C++ tests and the
// fuzz harnesses: at level q the simplices of at least q + 1 vertices take part, two are q-near when
// they share at least q + 1 vertices, and the components are the classes of the transitive closure.
// A graph's simplices are its cliques of at most K vertices; persistence follows the components of
// the graph as it grows edge by edge. Inputs are small, so every pair is compared and every clique
// grown vertex by vertex; nothing here shares code with the library.
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "lib/types.hpp"
#include "nested_levels.hpp"

namespace facetry::brute_force {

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

// The components of level q of an explicit simplex list, as ascending simplex indices, ordered by
// smallest index; repeated vertices count once.
inline std::vector<std::vector<SimplexIndex>> level_components(const std::vector<std::vector<Vertex>>& simplices,
                                                               std::size_t q) {
    std::vector<std::set<Vertex>> taking_part;
    std::vector<SimplexIndex> index;
    for (std::size_t i = 0; i < simplices.size(); ++i) {
        std::set<Vertex> set(simplices[i].begin(), simplices[i].end());
        if (set.size() < q + 1) continue;
        taking_part.push_back(std::move(set));
        index.push_back(static_cast<SimplexIndex>(i));
    }
    const auto near = [&](std::uint32_t a, std::uint32_t b) {
        std::size_t shared = 0;
        for (const Vertex v : taking_part[a]) shared += taking_part[b].count(v);
        return shared >= q + 1;
    };
    std::vector<std::vector<SimplexIndex>> components;
    for (const auto& members : closure_classes(static_cast<std::uint32_t>(taking_part.size()), near)) {
        auto& component = components.emplace_back();
        for (const std::uint32_t m : members) component.push_back(index[m]);
    }
    return components;
}

// Every level of an explicit simplex list: no levels for an empty list, one empty level when every
// simplex is empty, otherwise one level per q from 0 to the largest dimension.
inline NestedLevels<SimplexIndex> simplex_list_components(const std::vector<std::vector<Vertex>>& simplices) {
    if (simplices.empty()) return {};
    std::size_t largest = 0;
    for (const auto& s : simplices) largest = std::max(largest, std::set<Vertex>(s.begin(), s.end()).size());
    if (largest == 0) return NestedLevels<SimplexIndex>(1);
    NestedLevels<SimplexIndex> levels;
    for (std::size_t q = 0; q < largest; ++q) levels.push_back(level_components(simplices, q));
    return levels;
}

using Mask = std::uint64_t;  // a vertex set, by position in SmallGraph::vertices

// A small undirected graph over at most 64 labelled vertices, each an endpoint of some edge.
struct SmallGraph {
    std::vector<Vertex> vertices;  // ascending, distinct
    std::vector<Mask> adjacent;    // by position: bit j set when adjacent to j (bit i of row i for a self-loop)
};

inline SmallGraph small_graph(const std::vector<Edge>& edges) {
    SmallGraph g;
    for (const Edge& e : edges) {
        g.vertices.push_back(e.u);
        g.vertices.push_back(e.v);
    }
    std::sort(g.vertices.begin(), g.vertices.end());
    g.vertices.erase(std::unique(g.vertices.begin(), g.vertices.end()), g.vertices.end());
    assert(g.vertices.size() <= 64);
    g.adjacent.assign(g.vertices.size(), 0);
    auto position = [&](Vertex v) {
        return static_cast<std::uint32_t>(std::lower_bound(g.vertices.begin(), g.vertices.end(), v) - g.vertices.begin());
    };
    for (const Edge& e : edges) {
        g.adjacent[position(e.u)] |= Mask{1} << position(e.v);
        g.adjacent[position(e.v)] |= Mask{1} << position(e.u);
    }
    return g;
}

inline std::uint32_t size_of(Mask m) { return static_cast<std::uint32_t>(std::popcount(m)); }

// Every clique of at most `bound` vertices, each grown once from the clique without its last vertex
// by a later vertex adjacent to all of it; ordered by size and within a size lexicographically by
// ascending positions.
inline std::vector<Mask> cliques_up_to(const SmallGraph& g, std::uint32_t bound) {
    const auto n = static_cast<std::uint32_t>(g.vertices.size());
    std::vector<Mask> cliques;
    if (bound == 0) return cliques;
    for (std::uint32_t i = 0; i < n; ++i) cliques.push_back(Mask{1} << i);
    for (std::size_t k = 0; k < cliques.size(); ++k) {
        const Mask clique = cliques[k];
        if (size_of(clique) >= bound) continue;
        for (auto j = static_cast<std::uint32_t>(std::bit_width(clique)); j < n; ++j)
            if ((clique & ~g.adjacent[j]) == 0) cliques.push_back(clique | Mask{1} << j);
    }
    // Among sets of one size, the lexicographically smaller ascending sequence is the one holding the
    // lowest position where the two differ.
    std::sort(cliques.begin(), cliques.end(), [](Mask a, Mask b) {
        if (size_of(a) != size_of(b)) return size_of(a) < size_of(b);
        const Mask differ = a ^ b;
        return (a & differ & (~differ + 1)) != 0;
    });
    return cliques;
}

// The cliques that no other clique contains, in the order of cliques_up_to.
inline std::vector<Mask> maximal_cliques(const SmallGraph& g) {
    const std::vector<Mask> all = cliques_up_to(g, static_cast<std::uint32_t>(g.vertices.size()));
    std::vector<Mask> maximal;
    for (const Mask c : all)
        if (std::none_of(all.begin(), all.end(), [&](Mask d) { return d != c && (d & c) == c; })) maximal.push_back(c);
    return maximal;
}

inline std::uint32_t clique_bound(const SmallGraph& g, CliqueBound max_q) {
    if (!max_q) return static_cast<std::uint32_t>(g.vertices.size());
    return std::max(*max_q, 1u);
}

// Components of the clique complex (cliques of at most K vertices) per level, each the ascending
// union of its cliques' labels; each level sorted, so two results compare as multisets.
inline NestedLevels<Vertex> graph_components(const SmallGraph& g, CliqueBound max_q) {
    const std::vector<Mask> cliques = cliques_up_to(g, clique_bound(g, max_q));
    std::uint32_t largest = 0;
    for (const Mask c : cliques) largest = std::max(largest, size_of(c));
    NestedLevels<Vertex> levels(largest);
    for (std::uint32_t q = 0; q < largest; ++q) {
        std::vector<Mask> taking_part;
        for (const Mask c : cliques)
            if (size_of(c) >= q + 1) taking_part.push_back(c);
        const auto classes = closure_classes(static_cast<std::uint32_t>(taking_part.size()), [&](auto a, auto b) {
            return size_of(taking_part[a] & taking_part[b]) >= q + 1;
        });
        for (const auto& members : classes) {
            Mask cover = 0;
            for (const std::uint32_t m : members) cover |= taking_part[m];
            auto& component = levels[q].emplace_back();
            for (std::uint32_t i = 0; i < g.vertices.size(); ++i)
                if (cover >> i & 1u) component.push_back(g.vertices[i]);
        }
        std::sort(levels[q].begin(), levels[q].end());
    }
    return levels;
}

// The lives of the components of the growing graph: the edges with finite weights enter by ascending
// weight (ties in input order) and the components are recomputed after each. A (q, vertex set) is
// born at the weight of the first step after which it is present and dies at the weight of the first
// step after which it is not. Entry i holds the lives that end at step i, in no particular order; a
// last entry holds the survivors, dying at the last weight.
inline std::vector<std::vector<PersistenceRecord>> lives_by_step(std::vector<WeightedEdge> edges, CliqueBound max_q) {
    using Key = std::pair<Level, std::vector<Vertex>>;
    std::erase_if(edges, [](const WeightedEdge& e) { return !std::isfinite(e.weight); });
    std::stable_sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) { return a.weight < b.weight; });
    std::vector<std::vector<PersistenceRecord>> groups;
    std::vector<Edge> graph;
    std::map<Key, double> live;
    for (const WeightedEdge& e : edges) {
        graph.push_back({e.u, e.v});
        const NestedLevels<Vertex> levels = graph_components(small_graph(graph), max_q);
        std::map<Key, double> now;
        for (std::size_t q = 0; q < levels.size(); ++q)
            for (const auto& component : levels[q]) {
                Key key{static_cast<Level>(q), component};
                const auto alive = live.find(key);
                now.emplace(key, alive == live.end() ? e.weight : alive->second);
            }
        auto& ended = groups.emplace_back();
        for (const auto& [key, birth] : live)
            if (!now.count(key)) ended.push_back({key.first, key.second, birth, e.weight});
        live = std::move(now);
    }
    auto& survivors = groups.emplace_back();
    for (const auto& [key, birth] : live) survivors.push_back({key.first, key.second, birth, edges.back().weight});
    return groups;
}

inline bool strictly_ascending(const std::vector<std::uint32_t>& values) {
    return std::adjacent_find(values.begin(), values.end(), std::greater_equal<>()) == values.end();
}

}  // namespace facetry::brute_force
