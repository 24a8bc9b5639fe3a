// The cancellation hook handed to the core. The computations hold the interpreter lock throughout, so
// signals are noticed only when the core asks: then Python's handlers run, and an exception one of them
// raises (KeyboardInterrupt for Ctrl-C) abandons the computation and reaches the caller.
#pragma once

#include "lib/interrupt.hpp"
#include "pybindings/python_error.hpp"

namespace facetry::python {

inline Interrupt signal_check() {
    return Interrupt([] {
        if (PyErr_CheckSignals() != 0) throw PythonError{};
    });
}

}  // namespace facetry::python
