// Each entry matches its arguments, converts them in parameter order, calls one core routine with
// plain values and builds the result; the call boundary turns every failure into a Python error.
#include "pybindings/functions.hpp"

#include <array>
#include <vector>
#include <string_view>
#include <utility>

#include "graph_q_components/q_connected_components.hpp"
#include "lib/hierarchical_q_components.hpp"
#include "lib/persistent_q_components.hpp"
#include "pybindings/argument_matching.hpp"
#include "pybindings/call_boundary.hpp"
#include "pybindings/conversions.hpp"
#include "pybindings/module_functions.hpp"
#include "pybindings/results.hpp"
#include "pybindings/signal_check.hpp"

namespace facetry::python {

namespace {

constexpr std::string_view kSimplicesParameter[] = {"py_simplices"};
constexpr std::string_view kGraphParameters[] = {"edges", "max_q"};

constexpr ParameterDescription kHierarchicalParameters{"py_find_hierarchical_q_components", kSimplicesParameter};
constexpr ParameterDescription kPersistentParameters{"py_calculate_persistent_q_components", kGraphParameters};
constexpr ParameterDescription kWithinGraphParameters{"py_find_hierarchical_q_components_within_graph",
                                                      kGraphParameters};

// N must equal the description's slot_count(): 1 for kSimplicesParameter, 2 for kGraphParameters.
// The borrowed slots become owning handles, so the arguments stay alive while their conversion
// runs Python code.
template <std::size_t N>
std::array<Ref, N> matched(const ParameterDescription& parameters, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames) {
    std::array<PyObject*, N> slots{};
    match_arguments(parameters, args, nargs, kwnames, slots);
    std::array<Ref, N> arguments;
    for (std::size_t i = 0; i < N; ++i) arguments[i] = Ref::borrow(slots[i]);
    return arguments;
}

}  // namespace

PyObject* py_find_hierarchical_q_components(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames) {
    return guarded_call([&] {
        const SignalWatch watch;  // first, so a Ctrl-C during conversion counts
        const Interrupt& interrupt = watch.interrupt();
        const auto [py_simplices] = matched<1>(kHierarchicalParameters, args, nargs, kwnames);
        // Both levels tick the interrupt: [[0, 1, 2], [1, 2]] ticks twice for the simplices and
        // five times for their vertices, so one huge simplex can be interrupted as well as many
        // small ones.
        std::vector<std::vector<Vertex>> simplices =
            to_vector(py_simplices.get(), interrupt, [&](PyObject* simplex) { return to_vertices(simplex, interrupt); });
        // Read before the next statement moves the simplices into the core routine; a moved-from
        // vector's size tells nothing.
        const std::size_t count = simplices.size();
        return from_simplex_hierarchy(find_hierarchical_q_components(std::move(simplices), interrupt), count,
                                      interrupt);
    });
}

PyObject* py_calculate_persistent_q_components(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                               PyObject* kwnames) {
    return guarded_call([&] {
        const SignalWatch watch;
        const Interrupt& interrupt = watch.interrupt();
        const auto [py_edges, py_max_q] = matched<2>(kPersistentParameters, args, nargs, kwnames);
        std::vector<WeightedEdge> edges = to_vector(py_edges.get(), interrupt, to_weighted_edge);
        const CliqueBound max_q = to_max_q(py_max_q.get());
        // The steps stand in for the records, which are counted only at the end.
        PersistenceRecordsBuilder records(edges.size(), interrupt);
        (void)stream_persistent_q_components(std::move(edges), max_q, records, interrupt);
        return std::move(records).result();
    });
}

PyObject* py_find_hierarchical_q_components_within_graph(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                                         PyObject* kwnames) {
    return guarded_call([&] {
        const SignalWatch watch;
        const Interrupt& interrupt = watch.interrupt();
        const auto [py_edges, py_max_q] = matched<2>(kWithinGraphParameters, args, nargs, kwnames);
        const std::vector<Edge> edges = to_vector(py_edges.get(), interrupt, to_edge);
        const CliqueBound max_q = to_max_q(py_max_q.get());
        GraphComponentLevels components = find_all_q_connected_components(edges, max_q, interrupt);
        return from_vertex_levels(std::move(components.levels), components.vertices, interrupt);
    });
}

// The table is static because function objects made from a PyMethodDef keep pointing at it. It has
// no closing NULL entry, so readers must go by the span's size. In each docstring, CPython takes
// the part before the "--" line as the text signature that inspect.signature shows, which must
// therefore be kept in step with the parameter descriptions above.
std::span<PyMethodDef> function_table() {
    constexpr int flags = METH_FASTCALL | METH_KEYWORDS;
    static std::array<PyMethodDef, 3> table{{
        {"py_find_hierarchical_q_components", as_method(py_find_hierarchical_q_components), flags,
         "py_find_hierarchical_q_components(py_simplices)\n--\n\n"},
        {"py_calculate_persistent_q_components", as_method(py_calculate_persistent_q_components), flags,
         "py_calculate_persistent_q_components(edges, max_q)\n--\n\n"},
        {"py_find_hierarchical_q_components_within_graph", as_method(py_find_hierarchical_q_components_within_graph),
         flags, "py_find_hierarchical_q_components_within_graph(edges, max_q)\n--\n\n"},
    }};
    return table;
}

}  // namespace facetry::python
