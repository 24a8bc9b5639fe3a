// "A Python error is set": thrown after a C API call has failed and left its error in the interpreter.
// Helpers can then be written straight through; the call boundary passes the error on to the caller.
#pragma once

#include <string_view>

#include "pybindings/py_ref.hpp"

namespace facetry::python {

struct PythonError {};

// The result of a C API call that returns a new reference, or NULL with an error set.
inline Ref checked(PyObject* new_reference) {
    if (new_reference == nullptr) throw PythonError{};
    return Ref::steal(new_reference);
}

// The status of a C API call that returns -1 with an error set.
inline void checked_status(int status) {
    if (status < 0) throw PythonError{};
}

// Sets `type` with `message` (UTF-8) as the pending error and throws.
[[noreturn]] void raise_error(PyObject* type, std::string_view message);

}  // namespace facetry::python
