#include "graph_q_components/growing_clique_complex.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include "graph_q_components/sorted_intersection.hpp"
#include "lib/internal_failure.hpp"

namespace facetry {

GrowingCliqueComplex::GrowingCliqueComplex(std::uint32_t vertex_count, MaxQ max_q)
    : max_clique_size_(clique_size_bound(max_q, std::numeric_limits<std::uint32_t>::max())),
      present_(vertex_count, false),
      neighbours_(vertex_count) {}

void GrowingCliqueComplex::add_edge(std::uint32_t u, std::uint32_t v, ComponentChanges& changes,
                                    const Interrupt& interrupt) {
    ensure(u < present_.size() && v < present_.size(), "edge endpoint outside the vertex range");
    ++step_;
    changes.clear();
    touched_roots_.clear();
    for (const std::uint32_t x : {u, v}) {
        if (!present_[x]) add_vertex(x);
    }
    auto& row_u = neighbours_[u];
    const auto at = std::lower_bound(row_u.begin(), row_u.end(), v);
    if (u != v && (at == row_u.end() || *at != v)) {
        row_u.insert(at, v);
        auto& row_v = neighbours_[v];
        row_v.insert(std::lower_bound(row_v.begin(), row_v.end(), u), u);
        if (max_clique_size_ >= 2) {
            register_cliques_through(u, v, interrupt);
            for (const CliqueId id : new_cliques_) add_face(id);
            for (const CliqueId id : new_cliques_) join_facets(id, changes, interrupt);
        }
    }
    report_appeared(changes);
}

void GrowingCliqueComplex::add_vertex(std::uint32_t vertex) {
    present_[vertex] = true;
    const std::uint32_t single[] = {vertex};
    registry_.add_clique(single);
    add_face(registry_.size() - 1);
}

// Registers {u, v} + S for every clique S of the common neighbourhood of u and v, S grown in
// ascending order so that each is produced once; all of them are new, since none held the edge.
void GrowingCliqueComplex::register_cliques_through(std::uint32_t u, std::uint32_t v,
                                                    const Interrupt& interrupt) {
    new_cliques_.clear();
    const std::uint32_t low = std::min(u, v), high = std::max(u, v);
    std::vector<std::vector<std::uint32_t>> candidates(1);
    intersect_sorted(neighbours_[u], neighbours_[v], candidates[0]);
    std::vector<std::uint32_t> grown;   // S, ascending
    std::vector<std::uint32_t> clique;  // S + {u, v}, ascending

    auto register_current = [&] {
        clique.clear();
        std::merge(grown.begin(), grown.end(), &low, &low + 1, std::back_inserter(clique));
        clique.insert(std::lower_bound(clique.begin(), clique.end(), high), high);
        const std::uint32_t before = registry_.size();
        registry_.add_clique(clique);
        ensure(registry_.size() == before + 1, "a clique through a new edge was registered before");
        new_cliques_.push_back(before);
        interrupt.tick();
    };
    // Depth-first over S; candidates[d] are the vertices that extend the current S of size d.
    auto grow = [&](auto&& self, std::size_t depth) -> void {
        register_current();
        if (grown.size() + 2 >= max_clique_size_) return;
        if (candidates.size() <= depth + 1) candidates.emplace_back();
        for (std::size_t i = 0; i < candidates[depth].size(); ++i) {
            const std::uint32_t w = candidates[depth][i];
            const std::span<const std::uint32_t> later(candidates[depth].data() + i + 1,
                                                       candidates[depth].size() - i - 1);
            intersect_sorted(later, neighbours_[w], candidates[depth + 1]);
            grown.push_back(w);
            self(self, depth + 1);
            grown.pop_back();
        }
    };
    grow(grow, 0);
    local_index_.resize(registry_.size());
}

void GrowingCliqueComplex::add_face(CliqueId id) {
    const auto clique = registry_.clique(id);
    const std::size_t q = clique.size() - 1;
    if (levels_.size() <= q) levels_.resize(q + 1);
    LevelState& level = levels_[q];
    const auto local = static_cast<std::uint32_t>(level.faces.size());
    level.faces.push_back(id);
    level.dsu.add();
    level.vertices.emplace_back(clique.begin(), clique.end());
    level.touched.push_back(step_);  // new: it had no earlier key to lose
    touched_roots_.emplace_back(q, local);
    if (local_index_.size() <= id) local_index_.resize(std::size_t{id} + 1);
    local_index_[id] = local;
}

// A clique of s >= 2 vertices joins its s facets at level s - 2.
void GrowingCliqueComplex::join_facets(CliqueId id, ComponentChanges& changes,
                                       const Interrupt& interrupt) {
    const auto clique = registry_.clique(id);
    const std::size_t q = clique.size() - 2;
    LevelState& level = levels_[q];
    std::vector<std::uint32_t> scratch;
    std::uint32_t first = Dsu::kNone;
    combinations_recursive(clique, clique.size() - 1, 0, scratch, [&](std::span<const Vertex> facet) {
        const auto facet_id = registry_.find(facet);
        ensure(facet_id.has_value(), "a facet of a registered clique is not registered");
        const std::uint32_t local = local_index_[*facet_id];
        if (first == Dsu::kNone) {
            first = local;
            return;
        }
        const std::uint32_t a = level.dsu.find(first), b = level.dsu.find(local);
        if (a == b) return;
        touch(q, a, changes);
        touch(q, b, changes);
        level.dsu.unite(a, b);
        const std::uint32_t survivor = level.dsu.find(a), absorbed = survivor == a ? b : a;
        std::vector<std::uint32_t> merged;
        merged.reserve(level.vertices[a].size() + level.vertices[b].size());
        std::set_union(level.vertices[a].begin(), level.vertices[a].end(), level.vertices[b].begin(),
                       level.vertices[b].end(), std::back_inserter(merged));
        level.vertices[survivor] = std::move(merged);
        std::vector<std::uint32_t>().swap(level.vertices[absorbed]);
        interrupt.tick();
    });
}

void GrowingCliqueComplex::touch(std::size_t q, std::uint32_t root, ComponentChanges& changes) {
    LevelState& level = levels_[q];
    if (level.touched[root] == step_) return;
    level.touched[root] = step_;
    changes.vanished.push_back({static_cast<facetry::Level>(q), level.vertices[root]});
    touched_roots_.emplace_back(q, root);
}

void GrowingCliqueComplex::report_appeared(ComponentChanges& changes) {
    for (const auto& [q, root] : touched_roots_) {
        const LevelState& level = levels_[q];
        if (level.dsu.is_root(root)) {
            changes.appeared.push_back({static_cast<facetry::Level>(q), level.vertices[root]});
        }
    }
}

}  // namespace facetry
