// The cancellation hook handed to the core. The computations hold the interpreter lock throughout, so
// signals are noticed only when the core asks: then Python's handlers run, and an exception one of them
// raises (KeyboardInterrupt for Ctrl-C) abandons the computation and reaches the caller.
#pragma once

#include "lib/interrupt.hpp"

namespace facetry::python {

// Valid for one call: create it when the call starts and keep it until the call has returned.
Interrupt signal_check();

}  // namespace facetry::python
