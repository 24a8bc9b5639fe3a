// The depth of nested calls. Python code that a call runs (a caller's __iter__, __index__, __float__)
// may call the module again, and each such level stacks native frames beneath the interpreter's own.
// A call counts as one level of the interpreter's recursion limit, which PyPy checks against its own
// stack bound; and, since CPython's limit counts calls rather than bytes (at a raised limit its count
// runs past the end of the C stack), a call is refused once little of the thread's stack is left.
// Either way deep re-entry ends in RecursionError instead of a stack overflow. Cost: O(1) per call
// (the thread's stack bounds are read once per thread).
#pragma once

#include "pybindings/py_ref.hpp"

namespace facetry::python {

// Held for the length of a call. Throws PythonError (RecursionError) at the limit.
class CallDepth {
public:
    CallDepth();
    ~CallDepth() { Py_LeaveRecursiveCall(); }
    CallDepth(const CallDepth&) = delete;
    CallDepth& operator=(const CallDepth&) = delete;
};

}  // namespace facetry::python
