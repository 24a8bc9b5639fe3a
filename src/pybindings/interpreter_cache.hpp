// Objects that live as long as the interpreter that made them: the module object and the
// InternalFailure type. Each interpreter of a process (CPython's subinterpreters) gets its own, held
// in the interpreter's own state dictionary, so they are released with that interpreter and never
// handed to another one, whose finalisation would clear them under the first one's feet.
#pragma once

#include "pybindings/py_ref.hpp"

namespace facetry::python {

// Borrowed, or NULL with no error when nothing is cached under `key` in this interpreter. Throws
// PythonError when the lookup itself fails.
PyObject* interpreter_cached(const char* key);

// Keeps `object` under `key` for the life of the current interpreter. Throws PythonError.
void interpreter_cache(const char* key, PyObject* object);

}  // namespace facetry::python
