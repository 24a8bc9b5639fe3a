// The pending Python error as the binding meets it after a failed C API call. It is left in place,
// untouched, unless it must be looked at: an InternalFailure that Python code raised (typically a
// callback that ended in an internal failure itself) is not an ordinary error to hand back, and is
// reported and continued as an internal failure of native code instead.
#pragma once

#include <string>

#include "pybindings/py_ref.hpp"

namespace facetry::python {

struct FetchedError {
    Ref type;
    Ref value;
    Ref traceback;
};

// The pending error as it is, removed from the interpreter (all NULL when none is set).
FetchedError take_pending_error() noexcept;

// Writes the error with its traceback to standard error, as the interpreter does for an uncaught one.
void print_error(FetchedError error) noexcept;

// True when the pending error's type is exactly this library's InternalFailure; the error stays
// pending. Only a type named InternalFailure is compared further, so any other error (a
// RecursionError at the recursion limit, a MemoryError) is looked at without a single allocation.
bool pending_is_internal_failure() noexcept;

// Removes the pending InternalFailure, prints it with its traceback after a banner, and returns
// str() of it: the message the internal failure continues with.
std::string resume_pending_internal_failure() noexcept;

// For errors that the caller may ignore (a sequence's length is only a hint): an ordinary Exception
// is cleared; anything else (KeyboardInterrupt, SystemExit, an InternalFailure) is left pending and
// thrown on as PythonError.
void discard_ordinary_error();

}  // namespace facetry::python
