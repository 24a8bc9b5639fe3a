// Adding a built-in function to a module under its own name and listing it in the module's __all__.
#pragma once

#include "pybindings/py_ref.hpp"

namespace facetry::python {

using FastcallEntry = PyObject* (*)(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// METH_FASTCALL | METH_KEYWORDS entries are stored as PyCFunction and called with their real type; the
// cast goes through void (*)(void), the one function pointer type others convert to without a warning.
inline PyCFunction as_method(FastcallEntry entry) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(entry));
}

// The function's __self__ is the module and its __module__ the module's __name__. `definition` must
// outlive the function object. Throws PythonError.
void add_function(PyObject* module, PyMethodDef& definition);

}  // namespace facetry::python
