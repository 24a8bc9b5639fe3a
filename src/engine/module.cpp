// The extension module facetry_analysis._engine: the analysis layer's array entry points to the core.
#include <nanobind/nanobind.h>

#include <exception>

#include "engine/entries.hpp"
#include "engine/sigint_watch.hpp"

namespace nb = nanobind;
using namespace nb::literals;

namespace {

constexpr const char* kModuleDoc = R"(Array entry points to facetry's core, for the analysis layer.

Vertices are integers from 0 to 4294967295 and come back as uint32 arrays. Inputs
are numpy arrays (or anything numpy.asarray accepts) of any integer dtype (an
empty one of any dtype) and any strides. A result is a tuple of flat arrays: level q holds the components
levels[q] .. levels[q + 1] - 1, numbered from 0 across all levels, and component c
is values[offsets[c] : offsets[c + 1]] of each (offsets, values) pair. levels and
offsets are int64.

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
    // The persistence of weighted edges, with the compact merge-forest history of its lives, joins here
    // as a third entry once the core builds that history.
}
