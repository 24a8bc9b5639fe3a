// The cancellation hook of a call. The computations hold the interpreter lock throughout, so signals
// are noticed only when native code asks (every Interrupt::kInterval ticks, in the conversion of the
// arguments, in the core and while the result is built): then Python's handlers run, and an exception
// one of them raises (KeyboardInterrupt for Ctrl-C) abandons the call and reaches the caller.
#pragma once

#include "lib/interrupt.hpp"
#include "pybindings/py_ref.hpp"

#if defined(PYPY_VERSION)
#include <signal.h>

#include <csignal>
#endif

namespace facetry::python {

// One per call, created when the call starts and kept until it returns; it must not move, since
// its interrupt() refers to it. Throws PythonError.
//
// PyPy runs Python's signal handlers only at loops of Python code, neither while native code runs nor
// for PyErr_CheckSignals. There the outermost watch of the main thread takes SIGINT over while Python's
// default handler is installed (see on_sigint), and the call's first check hooks the other signals
// with Python handlers: the hook notes each arrival and passes the signal on to the interpreter, and a
// check that finds one noted runs a short loop of Python code, in which the interpreter runs the
// handlers due. The watch puts back the dispositions it replaced, except those that the caller's code
// has set in the meantime.
class SignalWatch {
public:
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    const Interrupt& interrupt() const { return interrupt_; }

private:
    void check() const;

    Interrupt interrupt_;
#if defined(PYPY_VERSION)
    bool outermost_ = false;  // the outermost watch of the main thread
    bool installed_ = false;  // ... which took SIGINT over
    bool nested_ = false;     // a call made from Python code that an outer call of this thread runs
    std::sig_atomic_t outer_python_code_ = 0;
#endif
};

// Brackets native code calling into objects that may run Python code (a caller's __iter__, __index__,
// __float__). PyPy runs no signal handler while native code holds the interpreter, and runs it in
// Python code only at loops and the like, so for the length of a call a C handler notes SIGINT for the
// checks; a second SIGINT within such a stretch, while the first is unanswered, goes to the
// interpreter, so that even Python code that never returns can be interrupted. Nothing to do on
// CPython, whose Python code runs handlers itself.
class PythonCodeStretch {
public:
#if defined(PYPY_VERSION)
    PythonCodeStretch() noexcept;
    ~PythonCodeStretch();
    PythonCodeStretch(const PythonCodeStretch&) = delete;
    PythonCodeStretch& operator=(const PythonCodeStretch&) = delete;

private:
    bool counted_ = false;
#endif
};

}  // namespace facetry::python
