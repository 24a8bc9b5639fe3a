// The single exit from native code of every entry point: a Python error is passed on, an internal
// failure of any kind becomes binding_runtime.InternalFailure, std::bad_alloc becomes MemoryError and an input
// beyond the core's 32-bit counts (SizeLimitExceeded) becomes OverflowError with its message.
// Everything the body owned has been released by the time the error reaches the caller. Each call
// counts as one level of nesting while it runs (see call_depth.hpp).
#pragma once

#include <cassert>

#include "lib/thread_failures.hpp"
#include "pybindings/call_depth.hpp"
#include "pybindings/py_ref.hpp"
#include "pybindings/python_error.hpp"

namespace facetry::python {

// Sets the Python error for the exception being handled and returns NULL. Call only from a catch
// block. If even that fails, the process aborts with a message on standard error.
PyObject* raise_current_failure() noexcept;

// Runs body() -> Ref and returns its new reference, or NULL with an error set.
template <class Body>
PyObject* guarded_call(Body&& body) noexcept {
    prepare_thread_for_failures();
    try {
        const CallDepth depth;
        Ref result = body();
        if (!result) throw PythonError{};
        assert(PyErr_Occurred() == nullptr && "a result comes with no pending error");
        return result.release();
    } catch (...) {
        return raise_current_failure();
    }
}

}  // namespace facetry::python
