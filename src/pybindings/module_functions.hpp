// Adding a built-in function to a module under its own name and listing it in the module's __all__.
#pragma once

#include "pybindings/py_ref.hpp"

namespace facetry::python {

// The function's __self__ is the module and its __module__ the module's __name__. `definition` must
// outlive the function object. Throws PythonError.
void add_function(PyObject* module, PyMethodDef& definition);

}  // namespace facetry::python
