// The Python-callable functions of the module, in the order the module adds them.
#pragma once

#include <span>

#include "pybindings/py_ref.hpp"

namespace facetry::python {

PyObject* py_find_hierarchical_q_components(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                            PyObject* kwnames);
PyObject* py_calculate_persistent_q_components(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                               PyObject* kwnames);
PyObject* py_find_hierarchical_q_components_within_graph(PyObject* module, PyObject* const* args,
                                                         Py_ssize_t nargs, PyObject* kwnames);

// Name, entry, METH_FASTCALL | METH_KEYWORDS and a docstring that carries only the text signature.
// The interpreter keeps pointers to these entries, so they live as long as the process.
std::span<PyMethodDef> function_table();

}  // namespace facetry::python
