// The engine's entry for the s-line graph: the pairs of simplices sharing at least s vertices.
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
#include "lib/shared_vertex_pairs.hpp"
#include "lib/thread_failures.hpp"

namespace facetry::engine {

namespace nb = nanobind;

namespace {

// An integer (anything with __index__) from 1 to 4294967295: ValueError below, OverflowError above (or
// beyond 64 bits). Needs the interpreter lock.
std::uint32_t read_s(nb::handle s) {
    static nb::handle operator_slot;
    const nb::object index = imported_once(operator_slot, "operator").attr("index")(s);
    std::int64_t value = 0;
    const std::string message = "s must be an integer from 1 to 4294967295, got " + std::string(nb::repr(s).c_str());
    if (!nb::try_cast(index, value) || value > std::int64_t{0xFFFFFFFF}) throw std::overflow_error(message);
    if (value < 1) throw std::invalid_argument(message);
    return static_cast<std::uint32_t>(value);
}

}  // namespace

nb::tuple shared_vertex_pairs(nb::handle offsets_object, nb::handle vertices_object, nb::handle s_object) {
    prepare_thread_for_failures();
    const AnyArray offsets_array = as_array(offsets_object, "offsets");
    const AnyArray vertices_array = as_array(vertices_object, "vertices");
    const std::uint32_t s = read_s(s_object);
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

}  // namespace facetry::engine
