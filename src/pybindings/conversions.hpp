// Python arguments to native values. Each converter either returns the value or throws PythonError
// with the error set that the caller receives unchanged (no parameter name is added to it).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/types.hpp"
#include "pybindings/py_ref.hpp"
#include "pybindings/python_error.hpp"
#include "pybindings/signal_check.hpp"

namespace facetry::python {

// __qualname__ of the object's type, or a stand-in when it cannot be read.
std::string type_name_of(PyObject* object);

Vertex to_vertex(PyObject* object);  // also used for max_q: both are 32-bit unsigned
double to_double(PyObject* object);
CliqueBound to_max_q(PyObject* object);     // None: no bound

// Rejects a str, then anything that fails the sequence check; returns a capacity worth reserving.
std::size_t expect_sequence(PyObject* object);

// True for the built-in sequences whose iteration runs no Python code.
bool is_builtin_sequence(PyObject* object);

// An iterator over the object (PythonError on failure).
Ref iterate(PyObject* object, bool runs_python_code);

// The next item of the iterator, or an empty handle when it is exhausted (PythonError on failure).
Ref next_item(PyObject* iterator, bool runs_python_code);

// The items of any non-str sequence, in iteration order, converted one by one. Each item ticks
// `interrupt`, so a Ctrl-C is noticed during a long conversion too.
template <class Convert>
auto to_vector(PyObject* object, const Interrupt& interrupt, Convert convert)
    -> std::vector<decltype(convert(object))> {
    std::vector<decltype(convert(object))> values;
    values.reserve(expect_sequence(object));
    const bool runs_python_code = !is_builtin_sequence(object);
    const Ref iterator = iterate(object, runs_python_code);
    // Each item is owned while it is converted: its __index__ or __float__ may run arbitrary code.
    while (Ref item = next_item(iterator.get(), runs_python_code)) {
        interrupt.tick();
        values.push_back(convert(item.get()));
    }
    return values;
}

// The items of a tuple (or tuple subclass) of exactly N items, owned; anything else is rejected.
template <std::size_t N>
std::array<Ref, N> tuple_items(PyObject* object);

Edge to_edge(PyObject* object);
WeightedEdge to_weighted_edge(PyObject* object);
std::vector<Vertex> to_vertices(PyObject* object, const Interrupt& interrupt);

}  // namespace facetry::python
