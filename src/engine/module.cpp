// The extension module facetry_analysis._engine: the analysis layer's array entry points to the core.
#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>
#include <nanobind/stl/string.h>
#include <nanobind/stl/unique_ptr.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/entries.hpp"
#include "engine/file_entry.hpp"
#include "engine/sigint_watch.hpp"
#include "lib/tuning.hpp"
#include "engine/text_rows.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace {

constexpr const char* kModuleDoc = R"(Array entry points to facetry's core, for the analysis layer.

Vertices are integers from 0 to 4294967295 and come back as uint32 arrays. Inputs
are numpy arrays (or anything numpy.asarray accepts) of any integer dtype (an
empty one of any dtype) and any strides. A result is a tuple of flat arrays: level q holds the components
levels[q] .. levels[q + 1] - 1, numbered from 0 across all levels, and component c
is values[offsets[c] : offsets[c + 1]] of each (offsets, values) pair. levels and
offsets are int64. persistence() returns an object instead, a PersistenceHistory.

Within a level the components come in lexicographic order of their sorted members,
each ascending; equal vertex sets of one level are therefore adjacent. The order is
the same in every process.

The calls release the interpreter lock while they compute. Ctrl-C raises
KeyboardInterrupt promptly when the call runs on the main thread under Python's
default SIGINT handler; otherwise the signal is handled as usual, after the call.
A malformed array raises ValueError, a vertex or max_q outside 0..4294967295 and
a count beyond the core's 32-bit counters OverflowError, exhausted memory
MemoryError.
)";

constexpr const char* kSimplexDoc = R"(The q-components of a list of simplices, every level.

Simplex i is the set of vertices[offsets[i] : offsets[i + 1]] (repeats count once,
empty simplices are allowed); offsets has n + 1 entries, from 0 up to len(vertices).

Returns (levels, member_offsets, members, vertex_offsets, vertices): the levels 0 to
the largest dimension (none for no simplices; one without components when every
simplex is empty), component c's simplex indices members[member_offsets[c] :
member_offsets[c + 1]] (uint32, ascending, components ordered by their smallest
index) and the union of their vertices vertices[vertex_offsets[c] :
vertex_offsets[c + 1]] (ascending). Level q of facetry.py_find_hierarchical_q_components
holds the same components as sets.
)";

constexpr const char* kGraphDoc = R"(The q-components of a graph's clique complex, every level.

edges is an (m, 2) array of vertex pairs; max_q is None (no bound) or the largest
clique size taken into account, 0 counting as 1.

Returns (levels, vertex_offsets, vertices): the levels 0 to the largest clique size
minus one (none without edges), and component c's vertices vertices[vertex_offsets[c]
: vertex_offsets[c + 1]] (uint32, ascending). Level q of
facetry.py_find_hierarchical_q_components_within_graph holds the same vertex sets.
)";

constexpr const char* kSharedPairsDoc = R"(The pairs of simplices that share at least s vertices: the s-line graph's edges.

Simplex i is the set of vertices[offsets[i] : offsets[i + 1]] as in simplex_components
(repeats count once; equal simplices are distinct simplices); s is an integer from 1
to 4294967295. Pass the conjugate (each vertex as the set of the simplices holding it)
for the pairs of vertices that lie in at least s common simplices.

Returns (first, second, shared), uint32 arrays: simplices first[k] < second[k] share
shared[k] >= s vertices; the pairs ascend by first, then second. Found from the
postings (vertex -> simplices), never by trying all pairs: one step per (pair,
shared vertex) among the simplices of at least s vertices.
)";

constexpr const char* kLineGraphPathsDoc = R"(The shortest-path sums of every node of a graph given by its pairs (an s-line graph).

Nodes are 0 .. n - 1; pair k joins first[k] and second[k] (distinct pairs, no node
paired with itself), as shared_vertex_pairs gives them. One breadth-first search
per node, shared among the machine's cores.

Returns (eccentricity, reached, distance_sum, harmonic, betweenness): per node the
longest distance to a node it reaches and the number it reaches, itself included
(uint32), the sum of those distances (uint64) and of their reciprocals (float64),
and with betweenness=True its betweenness (float64; each unordered pair of other
nodes counted once, not normalised), else an empty array. IndexError for a node
outside 0 .. n - 1.
)";

constexpr const char* kIncidencePathsDoc = R"(The shortest-path sums of every simplex in the 1-line graph, from the incidences alone.

Simplices as in shared_vertex_pairs; two are joined when they share a vertex. Returns
(eccentricity, reached, distance_sum, harmonic) as line_graph_paths does for the
pairs of shared_vertex_pairs(offsets, vertices, 1), without those pairs: each search
goes from simplex to vertex to simplex and expands every vertex once, so it costs the
incidences, not the pairs (a clique of them per vertex).
)";

constexpr const char* kLineGraphDistancesDoc = R"(The distance from source to every node of a graph given by its pairs, -1 where no path leads (int64).

The graph as in line_graph_paths. IndexError for a node outside 0 .. n - 1.
)";

constexpr const char* kPersistenceDoc = R"(The lives of the graph q-components as weighted edges are added, as a compact history.

edges is an (m, 2) array of vertex pairs, weights an array of m numbers (integers,
float32 or float64; NaN and infinite weights drop their edge) and max_q is None or the
largest clique size taken into account, 0 counting as 1. The edges are added in
ascending order of weight, equal weights in input order, one step per edge.

Returns a PersistenceHistory whose lives expand to exactly the records of
facetry.py_calculate_persistent_q_components.
)";

constexpr const char* kHistoryDoc = R"(The lives of a persistence() call and how their vertex sets arose.

Step s adds the s-th edge of finite weight in the order of addition; step_weights[s]
is its weight, bit for bit. Life i (numbered from 0) is present after the steps
birth_step[i] .. death_step[i] - 1: born at the weight step_weights[birth_step[i]]
and dead at step_weights[death_step[i]], or, when survives[i], present after the
last step (death_step[i] is then the number of steps). The lives are in the
canonical order: by death step, then birth step, q and vertex set lexicographically;
it is the same in every process.

A life's vertex set is the union of its children's sets (earlier lives of its level,
children[child_offsets[i] : child_offsets[i + 1]]) and its gained vertices
(gained[gained_offsets[i] : gained_offsets[i + 1]], vertex ids as given), children
and gained vertices ascending. The arrays are read-only views that keep this object
alive; the history takes memory in proportion to the lives, their children and their
gained vertices, never to the sum of their sizes.
)";

constexpr const char* kVerticesDoc = R"(Life i's vertices as a uint32 array of the ids given, ascending.

Costs its size times a logarithm. IndexError for i outside 0 .. len(self) - 1.
)";

constexpr const char* kVerticesOfDoc = R"(The vertex sets of many lives at once, for bulk output.

lives is a one-dimensional integer array of life indices (repeats allowed). Returns
(offsets, vertices): the k-th life's vertices, ascending, are vertices[offsets[k] :
offsets[k + 1]] (offsets int64, vertices uint32). Releases the interpreter lock.
)";

constexpr const char* kAliveAtDoc = R"(The lives of level q present after every edge of weight <= weight is added.

Born at a weight <= weight and not dead by it (a life that dies at weight is gone),
survivors included: the components of level q of the graph of those edges. Returns
their indices as an int64 array, ascending; none for a NaN weight. Costs a
logarithm of the steps and of the lives, and the lives reported.
)";

constexpr const char* kReadRowsDoc = R"(The rows of one of the facetry command's text files, by the rules of facetry_analysis.readers.

data is the file's bytes (any bytes-like object); kind is 'edges' (u v [w ...], a
third field checked as a number), 'weighted edges' (u v w [...]), 'simplices' or
'timed simplices' (a time stamp first, dropped); separator is None (commas when a
line holds one outside its comment and quoted fields, else whitespace), ' ' (runs of
whitespace) or one character.

Returns None for a file this reader refuses (a line the Python reader refuses, bytes
that are no UTF-8 text, a NUL byte): that reader then words the message. Otherwise
(offsets, ids, labels, integer_text, weights, odd_numbers):
- ids, uint32: the labels' dense ids, numbered in the labels' order, row by row;
  edge i is ids[2 i], ids[2 i + 1] (offsets None), simplex i's distinct ids,
  ascending, are ids[offsets[i] : offsets[i + 1]] (offsets int64);
- labels: the label of each id, ascending: an int64 array when every label is an
  integer within 64 bits, else bytes, the UTF-8 labels joined by '\n'; integer_text
  is True when those are all integers written out (some beyond 64 bits);
- weights (weighted edges, else None): (kinds, integers, reals): kinds None when
  every weight is an integer (integers, int64, holds them) or every one a float
  (reals, float64); else kinds (uint8) tells each row's: 0 in integers, 1 in reals,
  2 in odd_numbers;
- odd_numbers, bytes: the numbers only Python reads exactly (integers beyond 64
  bits, floats beyond the doubles, digit separators, other scripts' digits, or no
  number at all), joined by '\n': weights of kind 2, or the third fields of
  unweighted edges, in row order.
Releases the interpreter lock while it reads; the ids of repeated labels are found
with a keyed hash, so crafted labels cannot slow it down.
)";

// A read-only numpy view of one of the history's arrays; the view keeps the object alive.
template <class T>
nb::ndarray<nb::numpy, const T, nb::ndim<1>> view(const T* data, std::size_t size) {
    return nb::ndarray<nb::numpy, const T, nb::ndim<1>>(data, {size}, nb::handle());
}

template <class T>
nb::ndarray<nb::numpy, const T, nb::ndim<1>> view(const std::vector<T>& values) {
    return view(values.data(), values.size());
}

void bind_persistence(nb::module_& module) {
    using facetry::engine::PersistenceLives;
    constexpr auto internal = nb::rv_policy::reference_internal;
    nb::class_<PersistenceLives>(module, "PersistenceHistory", kHistoryDoc)
        .def("__len__", [](const PersistenceLives& lives) { return lives.history().life_count(); })
        .def_prop_ro("q", [](const PersistenceLives& l) { return view(l.history().q); }, internal, "Each life's level (int32).")
        .def_prop_ro("birth_step", [](const PersistenceLives& l) { return view(l.history().birth_step); }, internal,
                     "The step after which each life's component is present (uint32).")
        .def_prop_ro("death_step", [](const PersistenceLives& l) { return view(l.history().death_step); }, internal,
                     "The step after which it is gone, the number of steps for a survivor (uint32).")
        .def_prop_ro("size", [](const PersistenceLives& l) { return view(l.history().size); }, internal,
                     "Each life's vertex count (uint32).")
        .def_prop_ro("survives", [](const PersistenceLives& l) {
            return view(reinterpret_cast<const bool*>(l.survives().data()), l.survives().size());
        }, internal, "Whether each life is present after the last step (bool).")
        .def_prop_ro("step_weights", [](const PersistenceLives& l) { return view(l.history().step_weights); }, internal,
                     "The weight of each step, ascending (float64).")
        .def_prop_ro("child_offsets", [](const PersistenceLives& l) { return view(l.history().child_offsets); }, internal,
                     "Life i's children are children[child_offsets[i] : child_offsets[i + 1]] (uint32).")
        .def_prop_ro("children", [](const PersistenceLives& l) { return view(l.history().children); }, internal,
                     "The lives each life arose from, ascending (uint32 life indices).")
        .def_prop_ro("gained_offsets", [](const PersistenceLives& l) { return view(l.history().gained_offsets); }, internal,
                     "Life i's gained vertices are gained[gained_offsets[i] : gained_offsets[i + 1]] (uint32).")
        .def_prop_ro("gained", [](const PersistenceLives& l) { return view(l.gained_labels()); }, internal,
                     "The vertices each life holds that none of its children holds, ascending (uint32 ids).")
        .def("vertices", &PersistenceLives::vertices, "i"_a, kVerticesDoc)
        .def("vertices_of", &PersistenceLives::vertices_of, "lives"_a, kVerticesOfDoc)
        .def("alive_at", &PersistenceLives::alive_at, "weight"_a, "q"_a, kAliveAtDoc);
    module.def("persistence", &facetry::engine::persistence, "edges"_a, "weights"_a, "max_q"_a.none(), kPersistenceDoc);
}

constexpr const char* kWithTuningDoc = R"(function(*args) under a tuning of the core, with the plans it took.

settings are "name=value" pairs joined by commas (empty: the production tuning), for
example "graph.route=all_cliques", "overlap.route=pairwise,overlap.kernels=1" or
"extreme=low": they force a route or move thresholds, which changes the cost and never
the result. function is one of this module's entries. Returns (result, plans), plans
one line per plan the core made, such as "graph: maximal_cliques counted=12" and
"overlap: route=pairwise containers". ValueError for a setting it cannot read.
)";

nb::tuple with_tuning(const std::string& settings, const nb::callable& function, const nb::args& args) {
    facetry::Tuning tuning;
    try {
        tuning = facetry::parse_tuning(settings);
    } catch (const std::invalid_argument& error) {
        throw nb::value_error(error.what());
    }
    facetry::PlanLog log;
    nb::object result;
    {
        const facetry::TuningScope scope(tuning, &log);
        result = function(*args);
    }
    return nb::make_tuple(result, facetry::describe(log));
}

}  // namespace

NB_MODULE(_engine, module) {
    module.doc() = kModuleDoc;
    nb::register_exception_translator([](const std::exception_ptr& failure, void*) {
        try {
            std::rethrow_exception(failure);
        } catch (const facetry::engine::Interrupted&) {
            PyErr_SetNone(PyExc_KeyboardInterrupt);
        }
    });
    module.def("simplex_components", &facetry::engine::simplex_components, "offsets"_a, "vertices"_a, kSimplexDoc);
    module.def("graph_components", &facetry::engine::graph_components, "edges"_a, "max_q"_a.none(), kGraphDoc);
    module.def("shared_vertex_pairs", &facetry::engine::shared_vertex_pairs, "offsets"_a, "vertices"_a, "s"_a,
               kSharedPairsDoc);
    module.def("line_graph_paths", &facetry::engine::line_graph_paths, "n"_a, "first"_a, "second"_a,
               "betweenness"_a = false, kLineGraphPathsDoc);
    module.def("incidence_paths", &facetry::engine::incidence_paths, "offsets"_a, "vertices"_a, kIncidencePathsDoc);
    module.def("line_graph_distances", &facetry::engine::line_graph_distances, "n"_a, "first"_a, "second"_a, "source"_a,
               kLineGraphDistancesDoc);
    bind_persistence(module);
    module.def("with_tuning", &with_tuning, "settings"_a, "function"_a, "args"_a, kWithTuningDoc);
    module.def("read_rows", &facetry::engine::read_rows, "data"_a, "kind"_a, "separator"_a.none(), kReadRowsDoc);
    facetry::engine::bind_text_rows(module);
}
