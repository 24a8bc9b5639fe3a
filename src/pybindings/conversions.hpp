// Python arguments to native values. Each converter either returns the value or throws PythonError
// with the error set that the caller receives unchanged (no parameter name is added to it).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lib/types.hpp"
#include "pybindings/py_ref.hpp"
#include "pybindings/python_error.hpp"

namespace facetry::python {

// __qualname__ of the object's type, or a stand-in when it cannot be read.
std::string type_name_of(PyObject* object);

Vertex to_vertex(PyObject* object);  // also used for max_q: both are 32-bit unsigned
double to_double(PyObject* object);
MaxQ to_max_q(PyObject* object);     // None: no bound

// Rejects a str, then anything that fails the sequence check; returns a capacity worth reserving.
std::size_t expect_sequence(PyObject* object);

// The items of any non-str sequence, in iteration order, converted one by one.
template <class Convert>
auto to_vector(PyObject* object, Convert convert) -> std::vector<decltype(convert(object))> {
    std::vector<decltype(convert(object))> values;
    values.reserve(expect_sequence(object));
    const Ref iterator = checked(PyObject_GetIter(object));
    // Each item is owned while it is converted: its __index__ or __float__ may run arbitrary code.
    while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) values.push_back(convert(item.get()));
    if (PyErr_Occurred() != nullptr) throw PythonError{};
    return values;
}

// Rejects anything but a tuple (or tuple subclass) of exactly `length` items.
void expect_tuple(PyObject* object, std::size_t length);

Edge to_edge(PyObject* object);
WeightedEdge to_weighted_edge(PyObject* object);
std::vector<Vertex> to_vertices(PyObject* object);

}  // namespace facetry::python
