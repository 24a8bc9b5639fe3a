#include "pybindings/signal_check.hpp"

#include "pybindings/py_ref.hpp"
#include "pybindings/python_error.hpp"

#if defined(PYPY_VERSION)
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace facetry::python {

#if defined(PYPY_VERSION)

namespace {

// Written by the SIGINT handler, read by the checks: only the main thread touches them otherwise, and
// it holds the interpreter lock while it does.
volatile std::sig_atomic_t sigint_seen = 0;
volatile std::sig_atomic_t python_code_depth = 0;  // > 0: the interpreter gets the signal
struct sigaction interpreter_handler = {};           // what the outermost watch replaced
bool watch_active = false;

// A Ctrl-C is noted for the next check. A second one that arrives while Python code runs and the first
// is still unanswered goes to the interpreter instead, which raises KeyboardInterrupt in that code: so
// even a __getitem__ that never returns to the module can be interrupted.
extern "C" void on_sigint(int signum, siginfo_t* info, void* context) {
    const struct sigaction& previous = interpreter_handler;
    const bool forward = python_code_depth > 0 && sigint_seen != 0;
    if (forward && (previous.sa_flags & SA_SIGINFO) != 0) {
        sigint_seen = 0;
        previous.sa_sigaction(signum, info, context);
    } else if (forward && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        sigint_seen = 0;
        previous.sa_handler(signum);
    } else {
        sigint_seen = 1;
    }
}

// Python handles signals on the process's main thread only.
bool on_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// Python's default SIGINT handler (which raises KeyboardInterrupt) is installed: a user's own handler
// keeps the signal. signal.getsignal is built into the interpreter, so asking runs no Python code in
// which a pending Ctrl-C could be raised; an error it raises is the caller's.
bool default_handler_installed() {
    static PyObject* getsignal = nullptr;  // kept for the process, which runs one PyPy interpreter
    static PyObject* default_handler = nullptr;
    if (default_handler == nullptr) {
        const Ref signal = checked(PyImport_ImportModule("signal"));
        Ref function = checked(PyObject_GetAttrString(signal.get(), "getsignal"));
        Ref handler = checked(PyObject_GetAttrString(signal.get(), "default_int_handler"));
        getsignal = function.release();
        default_handler = handler.release();
    }
    const Ref current = checked(PyObject_CallFunction(getsignal, "i", SIGINT));
    return current.get() == default_handler;
}

}  // namespace

SignalWatch::SignalWatch() : interrupt_([this] { check(); }) {
    if (!on_main_thread()) return;
    if (watch_active) {  // the outer call's watch stays, with any Ctrl-C it has noted
        nested_ = true;
        outer_python_code_ = python_code_depth;
        python_code_depth = 0;
        return;
    }
    if (!default_handler_installed()) return;
    struct sigaction noting = {};
    noting.sa_sigaction = on_sigint;
    noting.sa_flags = SA_SIGINFO;
    sigemptyset(&noting.sa_mask);
    sigint_seen = 0;
    installed_ = sigaction(SIGINT, &noting, &interpreter_handler) == 0;
    watch_active = installed_;
}

SignalWatch::~SignalWatch() {
    if (nested_) {
        python_code_depth = outer_python_code_;
        return;
    }
    if (!installed_) return;
    watch_active = false;
    sigaction(SIGINT, &interpreter_handler, nullptr);
    if (sigint_seen) {  // arrived after the last check: the interpreter's turn
        sigint_seen = 0;
        std::raise(SIGINT);
    }
}

void SignalWatch::check() const {
    if ((installed_ || nested_) && sigint_seen) {
        sigint_seen = 0;
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw PythonError{};
    }
}

PythonCodeStretch::PythonCodeStretch() noexcept {
    if (!watch_active || !on_main_thread()) return;
    counted_ = true;
    python_code_depth = python_code_depth + 1;
}

PythonCodeStretch::~PythonCodeStretch() {
    if (counted_) python_code_depth = python_code_depth - 1;
}

#else

SignalWatch::SignalWatch() : interrupt_([this] { check(); }) {}
SignalWatch::~SignalWatch() = default;

void SignalWatch::check() const {
    if (PyErr_CheckSignals() != 0) throw PythonError{};
}

#endif

}  // namespace facetry::python
