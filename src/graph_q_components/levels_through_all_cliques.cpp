#include "graph_q_components/levels_through_all_cliques.hpp"

#include <algorithm>
#include <vector>

#include "graph_q_components/clique_enumeration.hpp"
#include "graph_q_components/clique_manager.hpp"
#include "lib/dsu.hpp"
#include "lib/internal_failure.hpp"

namespace facetry {

namespace {

// The cliques with `vertex_count` vertices as one block of ids: enumeration registers them size by
// size, so the ids of one size are consecutive, and a clique's position in the block is its id less
// the first. The Dsu of a level runs over these positions.
struct SizeBlock {
    CliqueId first = 0;
    std::uint32_t count = 0;
};

SizeBlock size_block(const CliqueManager& registry, std::size_t vertex_count) {
    const std::span<const CliqueId> ids = registry.ids_of_size(vertex_count);
    ensure(!ids.empty(), "a clique size below the top has no cliques");
    ensure(ids.back() - ids.front() + 1 == ids.size(), "the cliques of one size do not have consecutive ids");
    return {ids.front(), static_cast<std::uint32_t>(ids.size())};
}

// Joins, for every component of the level above, the q-faces of all its members (its cliques with
// q + 2 vertices). This alone gives the partition of level q: every clique with q + 2 vertices is a
// member of the level above, and any two q-faces of a larger registered clique are joined through
// the chain of its (q + 2)-vertex sub-cliques (swap one vertex at a time), all registered because
// every subset of a registered clique is. Joining the faces of the larger cliques directly as well
// would change nothing and cost C(s, q + 1) lookups per clique and level.
void carry_down(const CliqueManager& registry, const Dsu& above, SizeBlock above_block, SizeBlock block,
                Dsu& level, std::vector<Vertex>& face, const Interrupt& interrupt) {
    for (std::uint32_t root = 0; root < above_block.count; ++root) {
        if (!above.is_root(root)) continue;
        std::uint32_t first = Dsu::kNone;
        above.for_each_member(root, [&](std::uint32_t member) {
            interrupt.tick();
            const std::span<const Vertex> clique = registry.clique(above_block.first + member);
            face.clear();
            combinations_recursive(clique, clique.size() - 1, 0, face, [&](std::span<const Vertex> facet) {
                const std::optional<CliqueId> id = registry.find(facet);
                ensure(id.has_value() && *id - block.first < block.count, "a face of a clique is not registered");
                const std::uint32_t local = *id - block.first;
                if (first == Dsu::kNone) {
                    first = local;
                } else {
                    level.unite(first, local);
                }
            });
        });
    }
}

// One component per root: the ascending labels of the vertices its cliques cover.
std::vector<std::vector<Vertex>> read_out(const Adjacency& graph, const CliqueManager& registry,
                                          const Dsu& level, SizeBlock block, std::vector<std::uint32_t>& stamp,
                                          std::uint32_t& next_stamp, std::vector<std::uint32_t>& covered,
                                          const Interrupt& interrupt) {
    std::vector<std::vector<Vertex>> components;
    for (std::uint32_t root = 0; root < block.count; ++root) {
        if (!level.is_root(root)) continue;
        const std::uint32_t mark = ++next_stamp;
        covered.clear();
        level.for_each_member(root, [&](std::uint32_t member) {
            interrupt.tick();
            for (const Vertex v : registry.clique(block.first + member)) {
                if (stamp[v] != mark) {
                    stamp[v] = mark;
                    covered.push_back(v);
                }
            }
        });
        std::sort(covered.begin(), covered.end());
        std::vector<Vertex>& component = components.emplace_back(covered.size());
        std::transform(covered.begin(), covered.end(), component.begin(),
                       [&](std::uint32_t dense) { return graph.vertices[dense]; });
    }
    return components;
}

}  // namespace

ComponentLevels levels_through_all_cliques(const Adjacency& graph, std::uint32_t bound, const Interrupt& interrupt) {
    CliqueManager registry;
    const std::uint32_t top = enumerate_cliques(graph, bound, registry, interrupt);

    ComponentLevels levels(top);
    std::vector<std::uint32_t> stamp(graph.vertex_count(), 0);
    std::uint32_t next_stamp = 0;  // one per component; components are fewer than cliques
    std::vector<std::uint32_t> covered;
    std::vector<Vertex> face;
    Dsu above;
    SizeBlock above_block;
    for (std::uint32_t q = top; q-- > 0;) {
        const SizeBlock block = size_block(registry, std::size_t{q} + 1);
        Dsu level(block.count);
        if (q + 1 < top) carry_down(registry, above, above_block, block, level, face, interrupt);
        levels[q] = read_out(graph, registry, level, block, stamp, next_stamp, covered, interrupt);
        above = std::move(level);
        above_block = block;
    }
    return levels;
}

}  // namespace facetry
