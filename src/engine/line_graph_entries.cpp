// The engine's entries for the s-line graph: the pairs of simplices sharing at least s vertices, and the
// shortest paths of the graph those pairs make.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/entries.hpp"
#include "engine/imported_once.hpp"
#include "engine/input_arrays.hpp"
#include "engine/output_arrays.hpp"
#include "engine/sigint_watch.hpp"
#include "lib/line_graph_paths.hpp"
#include "lib/shared_vertex_pairs.hpp"
#include "lib/thread_failures.hpp"

namespace facetry::engine {

namespace nb = nanobind;

namespace {

// An integer (anything with __index__) from `least` to 4294967295: ValueError below, OverflowError above
// (or beyond 64 bits). Needs the interpreter lock.
std::uint32_t read_count(nb::handle value, const char* name, std::int64_t least) {
    static nb::handle operator_slot;
    const nb::object index = imported_once(operator_slot, "operator").attr("index")(value);
    std::int64_t read = 0;
    const std::string message = std::string(name) + " must be an integer from " + std::to_string(least) +
                                " to 4294967295, got " + nb::repr(value).c_str();
    if (!nb::try_cast(index, read) || read > std::int64_t{0xFFFFFFFF}) throw std::overflow_error(message);
    if (read < least) throw std::invalid_argument(message);
    return static_cast<std::uint32_t>(read);
}

// The pair arrays of an n-node graph, read with the interpreter lock released; the caller keeps them alive.
struct PairArrays {
    std::uint32_t n;
    AnyArray first;
    AnyArray second;

    PairArrays(nb::handle n_object, nb::handle first_object, nb::handle second_object)
        : n(read_count(n_object, "n", 0)), first(as_array(first_object, "first")), second(as_array(second_object, "second")) {}
};

template <class Compute>
auto on_pairs(const PairArrays& arrays, const Interrupt& interrupt, Compute&& compute) {
    const std::vector<Vertex> first = read_vertices(arrays.first, "first", interrupt);
    const std::vector<Vertex> second = read_vertices(arrays.second, "second", interrupt);
    return compute(NodePairs{arrays.n, first, second});
}

}  // namespace

nb::tuple shared_vertex_pairs(nb::handle offsets_object, nb::handle vertices_object, nb::handle s_object) {
    prepare_thread_for_failures();
    const AnyArray offsets_array = as_array(offsets_object, "offsets");
    const AnyArray vertices_array = as_array(vertices_object, "vertices");
    const std::uint32_t s = read_count(s_object, "s", 1);
    SigintWatch watch;
    SharedVertexPairs pairs;
    {
        const nb::gil_scoped_release unlocked;
        const Interrupt& interrupt = watch.interrupt();
        const std::vector<Vertex> vertices = read_vertices(vertices_array, "vertices", interrupt);
        const std::vector<std::int64_t> offsets = read_offsets(offsets_array, vertices.size(), interrupt);
        pairs = find_shared_vertex_pairs(offsets, vertices, s, interrupt);
    }
    watch.finish();
    return nb::make_tuple(to_numpy(std::move(pairs.first)), to_numpy(std::move(pairs.second)),
                          to_numpy(std::move(pairs.shared)));
}

nb::tuple line_graph_paths(nb::handle n, nb::handle first, nb::handle second, bool betweenness) {
    prepare_thread_for_failures();
    const PairArrays arrays(n, first, second);
    SigintWatch watch;
    PathSums sums;
    {
        const nb::gil_scoped_release unlocked;
        const Interrupt& interrupt = watch.interrupt();
        sums = on_pairs(arrays, interrupt, [&](const NodePairs& pairs) {
            return all_source_path_sums(pairs, betweenness, interrupt);
        });
    }
    watch.finish();
    return nb::make_tuple(to_numpy(std::move(sums.eccentricity)), to_numpy(std::move(sums.reached)),
                          to_numpy(std::move(sums.distance_sum)), to_numpy(std::move(sums.harmonic)),
                          to_numpy(std::move(sums.betweenness)));
}

nb::tuple incidence_paths(nb::handle offsets_object, nb::handle vertices_object) {
    prepare_thread_for_failures();
    const AnyArray offsets_array = as_array(offsets_object, "offsets");
    const AnyArray vertices_array = as_array(vertices_object, "vertices");
    SigintWatch watch;
    PathSums sums;
    {
        const nb::gil_scoped_release unlocked;
        const Interrupt& interrupt = watch.interrupt();
        const std::vector<Vertex> vertices = read_vertices(vertices_array, "vertices", interrupt);
        const std::vector<std::int64_t> offsets = read_offsets(offsets_array, vertices.size(), interrupt);
        sums = incidence_path_sums(dense_sets(offsets, vertices, interrupt), interrupt);
    }
    watch.finish();
    return nb::make_tuple(to_numpy(std::move(sums.eccentricity)), to_numpy(std::move(sums.reached)),
                          to_numpy(std::move(sums.distance_sum)), to_numpy(std::move(sums.harmonic)));
}

nb::object line_graph_distances(nb::handle n, nb::handle first, nb::handle second, nb::handle source_object) {
    prepare_thread_for_failures();
    const PairArrays arrays(n, first, second);
    const std::uint32_t source = read_count(source_object, "source", 0);
    SigintWatch watch;
    std::vector<std::int64_t> distances;
    {
        const nb::gil_scoped_release unlocked;
        const Interrupt& interrupt = watch.interrupt();
        distances = on_pairs(arrays, interrupt, [&](const NodePairs& pairs) { return distances_from(pairs, source, interrupt); });
    }
    watch.finish();
    return to_numpy(std::move(distances));
}

}  // namespace facetry::engine
