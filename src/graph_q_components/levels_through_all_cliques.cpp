#include "graph_q_components/levels_through_all_cliques.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "graph_q_components/clique_enumeration.hpp"
#include "graph_q_components/clique_listing.hpp"
#include "lib/class_readout.hpp"
#include "lib/dsu.hpp"
#include "lib/ids.hpp"
#include "lib/internal_failure.hpp"
#include "lib/short_sort.hpp"

namespace facetry {

ComponentLevels levels_through_all_cliques(const Adjacency& graph, std::uint32_t bound, const Interrupt& interrupt) {
    if (graph.vertex_count() == 0 || bound == 0) return {};
    const RankedGraph ranked = rank_by_degeneracy(graph, degeneracy_order(graph), interrupt);
    const CliqueCount faces = count_cliques_up_to(ranked.later, bound - 1, ~std::uint64_t{0} - 1, interrupt);
    return levels_through_all_cliques(ranked, faces.by_size, bound, interrupt);
}

ComponentLevels levels_through_all_cliques(const RankedGraph& ranked, std::span<const std::uint64_t> faces_by_size,
                                           std::uint32_t bound, const Interrupt& interrupt) {
    const Adjacency& later = ranked.later;
    const std::uint32_t n = later.vertex_count();
    if (n == 0 || bound == 0) return {};
    const std::span<const Vertex> label_of_rank = later.vertices;

    // joins[s] is level s - 1: the faces of s vertices, joined through the facets of each clique of
    // s + 1 vertices. Each is allocated at the faces counted; `grow` keeps every face the walk adds
    // in range whatever the count said, and the read-out checks that the two agreed.
    CliqueTree tree;
    std::vector<Dsu> joins(std::max<std::size_t>(faces_by_size.size(), 1) + 1);
    joins[1] = Dsu(n);
    for (std::size_t s = 2; s < joins.size(); ++s) {
        if (faces_by_size[s - 1] < kNoId) joins[s] = Dsu(static_cast<std::uint32_t>(faces_by_size[s - 1]));
    }
    const auto grow = [&](std::size_t s) -> Dsu& {
        if (joins.size() <= s) joins.resize(s + 1);
        Dsu& level = joins[s];
        while (level.element_count() < tree.layers[s].size()) level.add();
        return level;
    };
    FlatComponents<Vertex> top;  // the K-cliques: one component each, as no two share K vertices
    std::vector<Vertex> prefix;  // the labels of a (K - 1)-clique, ascending
    for_each_clique_with_facets(later, bound, tree, [&](std::size_t s, std::uint32_t id,
                                                         std::span<const std::uint32_t> path,
                                                         std::span<const std::uint32_t> candidates,
                                                         std::span<const std::uint32_t> child_facets) {
        // Every child of P has P among its facets, so all the children's facets join P's class.
        Dsu& level = grow(s);
        std::uint32_t root = level.find(id);
        for (const std::uint32_t facet : child_facets) {
            const std::uint32_t other = level.find(facet);
            if (other != root) {
                level.unite(root, other);
                root = level.find(root);
            }
        }
        if (s + 1 != bound) return;
        prefix.resize(s);
        std::transform(path.begin(), path.end(), prefix.begin(), [&](std::uint32_t r) { return label_of_rank[r]; });
        sort_ascending(prefix);
        for (const std::uint32_t u : candidates) {
            interrupt.tick();
            const Vertex label = label_of_rank[u];
            // Written element by element: a copy call per part costs more than these few vertices.
            auto next = prefix.begin();
            for (; next != prefix.end() && *next < label; ++next) top.members.push_back(*next);
            top.members.push_back(label);
            for (; next != prefix.end(); ++next) top.members.push_back(*next);
            top.close_component();
        }
    }, interrupt, faces_by_size);

    std::size_t face_sizes = 1;  // the vertex counts that have faces: 1 to face_sizes
    while (face_sizes + 1 < tree.layers.size() && tree.layers[face_sizes + 1].size() > 0) ++face_sizes;
    ComponentLevels levels(top.empty() ? face_sizes : face_sizes + 1);
    ClassReadout readout(n);
    for (std::size_t s = 1; s <= face_sizes; ++s) {
        const Dsu& level = grow(s);
        ensure(level.element_count() == tree.layers[s].size(), "the faces counted are not the faces walked");
        for (std::uint32_t root = 0; root < level.element_count(); ++root) {
            if (!level.is_root(root)) continue;
            readout.add_class(level, root, [&](std::uint32_t face, auto&& visit) { tree.for_each_vertex(s, face, visit); },
                              [&](std::uint32_t r) { return label_of_rank[r]; }, levels[s - 1], interrupt);
        }
    }
    if (!top.empty()) levels.back() = std::move(top);
    return levels;
}

}  // namespace facetry
