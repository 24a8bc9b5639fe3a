// The q-components of a graph's clique complex, kept up to date while edges are added.
//
// Adding an edge {u, v} only adds cliques: exactly the sets {u, v} + S for the cliques S (the empty
// one included) of the common neighbourhood of u and v. Components therefore only grow or merge, and
// only those that receive a new clique change. At level q the components are the classes of the
// q-faces (cliques of q + 1 vertices) under "both are facets of one (q + 2)-vertex clique" (any two
// q-faces of a larger clique are linked through its (q + 2)-vertex sub-cliques), so a new clique of
// s vertices joins its facets at level s - 2 and is a new face at level s - 1. This gives the same
// components as recomputing the whole complex after every edge, at the cost of the new cliques only.
#pragma once

#include <cstdint>
#include <vector>

#include "graph_q_components/clique_manager.hpp"
#include "lib/dsu.hpp"
#include "lib/interrupt.hpp"
#include "lib/types.hpp"

namespace facetry {

struct ComponentKey {
    Level q;
    std::vector<std::uint32_t> vertices;  // dense vertex indices, ascending
    bool operator==(const ComponentKey&) const = default;
};

// What one added edge changed: the components that ceased to exist (as they were) and those that
// exist afterwards in their place. A component that merely gained nothing stays in neither list.
struct ComponentChanges {
    std::vector<ComponentKey> vanished;
    std::vector<ComponentKey> appeared;
    void clear() {
        vanished.clear();
        appeared.clear();
    }
};

class GrowingCliqueComplex {
public:
    // Vertices are dense indices below `vertex_count`; none is present until an edge touches it.
    // Cliques have at most K vertices: K = max_q (0 counts as 1), unbounded when absent.
    GrowingCliqueComplex(std::uint32_t vertex_count, MaxQ max_q);

    // Adds the edge {u, v} (u = v marks u present and adds no clique) and fills `changes`.
    void add_edge(std::uint32_t u, std::uint32_t v, ComponentChanges& changes,
                  const Interrupt& interrupt = {});

private:
    struct LevelState {
        Dsu dsu;                                           // over local face indices
        std::vector<CliqueId> faces;                       // local index -> clique id
        std::vector<std::vector<std::uint32_t>> vertices;  // at roots: the component's vertex set
        std::vector<std::uint64_t> touched;                // local index -> last step that touched it
    };

    void add_vertex(std::uint32_t vertex);
    void register_cliques_through(std::uint32_t u, std::uint32_t v, const Interrupt& interrupt);
    void add_face(CliqueId id);
    void join_facets(CliqueId id, ComponentChanges& changes, const Interrupt& interrupt);
    void touch(std::size_t level, std::uint32_t root, ComponentChanges& changes);
    void report_appeared(ComponentChanges& changes);

    std::uint32_t max_clique_size_;
    std::vector<bool> present_;
    std::vector<std::vector<std::uint32_t>> neighbours_;  // ascending, without self-loops
    CliqueManager registry_;
    std::vector<std::uint32_t> local_index_;  // clique id -> index among the faces of its level
    std::vector<LevelState> levels_;               // levels_[q]: faces with q + 1 vertices
    std::vector<CliqueId> new_cliques_;       // registered by the current edge
    std::vector<std::pair<std::size_t, std::uint32_t>> touched_roots_;  // (level, root) this step
    std::uint64_t step_ = 0;
};

}  // namespace facetry
