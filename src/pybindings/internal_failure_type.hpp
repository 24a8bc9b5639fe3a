// binding_runtime.InternalFailure: what a failure inside native code becomes for the Python caller.
// It derives from BaseException, not Exception, so that `except Exception` does not swallow it.
#pragma once

#include <string_view>

#include "pybindings/py_ref.hpp"

namespace facetry::python {

// Borrowed; created on first use and kept for the life of the interpreter. NULL with an error set
// when creating it failed (a later call tries again).
PyObject* internal_failure_type();

// Borrowed, or NULL when this interpreter has not created it yet (then nothing can be an instance of
// it). Sets no error and clears none.
PyObject* existing_internal_failure_type() noexcept;

// Sets a new InternalFailure(message) as the pending error. When that is impossible, the error that
// prevented it is pending instead.
void set_internal_failure(std::string_view message);

}  // namespace facetry::python
