// Taking a pending error out of the interpreter. An InternalFailure that Python code raised (typically a
// callback that ended in an internal failure itself) is not an ordinary error to hand back: fetching it
// reports it and continues the internal failure in native code instead.
#pragma once

#include <string>

#include "pybindings/py_ref.hpp"

namespace facetry::python {

struct FetchedError {
    Ref type;
    Ref value;
    Ref traceback;
};

// Thrown by fetch_pending_error() in place of returning an InternalFailure fetched from Python.
struct ResumedInternalFailure {
    std::string message;
};

// The pending error as it is, removed from the interpreter (all NULL when none is set).
FetchedError take_pending_error() noexcept;

// Writes the error with its traceback to standard error, as the interpreter does for an uncaught one.
void print_error(FetchedError error) noexcept;

// The pending error, removed from the interpreter. When a C API call failed without setting one,
// a SystemError stands in for it. Throws ResumedInternalFailure when its type is exactly
// InternalFailure, after printing it with its traceback to standard error.
FetchedError fetch_pending_error();

void restore_error(FetchedError error) noexcept;

// For errors the caller has decided to ignore; an InternalFailure still resumes.
void discard_pending_error();

}  // namespace facetry::python
