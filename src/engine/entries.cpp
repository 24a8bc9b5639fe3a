// Each entry converts its arguments to arrays (with the interpreter lock), then reads them, runs the
// core and flattens its result with the lock released, and hands the vectors to numpy. The core's
// splittable stages take up to the call's threads; its worker threads touch no Python object.
#include "engine/entries.hpp"

#include <utility>
#include <vector>

#include "engine/canonical_levels.hpp"
#include "engine/input_arrays.hpp"
#include "engine/output_arrays.hpp"
#include "engine/sigint_watch.hpp"
#include "engine/thread_count.hpp"
#include "graph_q_components/q_connected_components.hpp"
#include "lib/hierarchical_q_components.hpp"
#include "lib/persistence_history.hpp"
#include "lib/thread_failures.hpp"

namespace facetry::engine {

namespace nb = nanobind;

nb::tuple simplex_components(nb::handle offsets_object, nb::handle vertices_object, nb::handle threads) {
    prepare_thread_for_failures();
    const AnyArray offsets_array = as_array(offsets_object, "offsets");
    const AnyArray vertices_array = as_array(vertices_object, "vertices");
    const ThreadCountScope thread_count(read_threads(threads));
    SigintWatch watch;
    SimplexLevels flat;
    {
        const nb::gil_scoped_release unlocked;
        const Interrupt& interrupt = watch.interrupt();
        const std::vector<Vertex> vertices = read_vertices(vertices_array, "vertices", interrupt);
        const std::vector<std::int64_t> offsets = read_offsets(offsets_array, vertices.size(), interrupt);
        std::vector<std::vector<Vertex>> simplices(offsets.size() - 1);
        for (std::size_t s = 0; s < simplices.size(); ++s) {
            simplices[s].assign(vertices.begin() + static_cast<std::ptrdiff_t>(offsets[s]),
                                vertices.begin() + static_cast<std::ptrdiff_t>(offsets[s + 1]));
            interrupt.tick();
        }
        const SimplexHierarchy hierarchy = find_hierarchical_q_components(std::move(simplices), interrupt);
        flat = flatten_simplex_levels(hierarchy, {offsets, vertices}, interrupt);
    }
    watch.finish();
    return nb::make_tuple(to_numpy(std::move(flat.levels)), to_numpy(std::move(flat.members.offsets)),
                          to_numpy(std::move(flat.members.values)), to_numpy(std::move(flat.vertices.offsets)),
                          to_numpy(std::move(flat.vertices.values)));
}

nb::tuple graph_components(nb::handle edges_object, nb::handle max_q_object, nb::handle threads) {
    prepare_thread_for_failures();
    const AnyArray edges_array = as_array(edges_object, "edges");
    const CliqueBound max_q = read_max_q(max_q_object);
    const ThreadCountScope thread_count(read_threads(threads));
    SigintWatch watch;
    VertexLevels flat;
    {
        const nb::gil_scoped_release unlocked;
        const Interrupt& interrupt = watch.interrupt();
        const std::vector<Edge> edges = read_edges(edges_array, interrupt);
        const GraphComponentLevels components = find_all_q_connected_components(edges, max_q, interrupt);
        flat = flatten_vertex_levels(components.levels, interrupt);
    }
    watch.finish();
    return nb::make_tuple(to_numpy(std::move(flat.levels)), to_numpy(std::move(flat.vertices.offsets)),
                          to_numpy(std::move(flat.vertices.values)));
}

std::unique_ptr<PersistenceLives> persistence(nb::handle edges_object, nb::handle weights_object, nb::handle max_q_object,
                                              nb::handle threads) {
    prepare_thread_for_failures();
    const AnyArray edges_array = as_array(edges_object, "edges");
    const AnyArray weights_array = as_array(weights_object, "weights", "real numbers");
    const CliqueBound max_q = read_max_q(max_q_object);
    const ThreadCountScope thread_count(read_threads(threads));
    SigintWatch watch;
    std::unique_ptr<PersistenceLives> lives;
    {
        const nb::gil_scoped_release unlocked;
        const Interrupt& interrupt = watch.interrupt();
        std::vector<WeightedEdge> weighted;
        {
            const std::vector<Edge> edges = read_edges(edges_array, interrupt);
            const std::vector<double> weights = read_weights(weights_array, edges.size(), interrupt);
            weighted.resize(edges.size());
            for (std::size_t i = 0; i < edges.size(); ++i) weighted[i] = {edges[i].u, edges[i].v, weights[i]};
        }
        lives = std::make_unique<PersistenceLives>(calculate_persistence_history(std::move(weighted), max_q, interrupt));
    }
    watch.finish();
    return lives;
}

}  // namespace facetry::engine
