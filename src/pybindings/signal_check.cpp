#include "pybindings/signal_check.hpp"

#include <Python.h>

#include <memory>

#include "pybindings/python_error.hpp"

#if defined(PYPY_VERSION)
#include <csignal>

#include "pybindings/py_ref.hpp"
#endif

namespace facetry::python {

#if defined(PYPY_VERSION)

namespace {

volatile std::sig_atomic_t sigint_seen = 0;

extern "C" void note_sigint(int) { sigint_seen = 1; }

// PyPy neither runs nor reports a signal's handler while native code holds the interpreter, so for
// the length of a call a C handler takes SIGINT over and the check raises KeyboardInterrupt, which is
// what Python's default handler would do. Only then: on the main thread (where Python handles
// signals) and while the default handler is installed; a user's own handler keeps the signal.
class SigintWatch {
public:
    SigintWatch() {
        if (!default_handler_on_main_thread()) return;
        struct sigaction noting = {};
        noting.sa_handler = note_sigint;
        sigemptyset(&noting.sa_mask);
        sigint_seen = 0;
        installed_ = sigaction(SIGINT, &noting, &previous_) == 0;
    }
    ~SigintWatch() {
        if (!installed_) return;
        sigaction(SIGINT, &previous_, nullptr);
        if (sigint_seen) std::raise(SIGINT);  // arrived after the last check: the interpreter's turn
    }
    SigintWatch(const SigintWatch&) = delete;
    SigintWatch& operator=(const SigintWatch&) = delete;

    void check() const {
        if (installed_ && sigint_seen) {
            sigint_seen = 0;
            PyErr_SetNone(PyExc_KeyboardInterrupt);
            throw PythonError{};
        }
    }

private:
    static bool default_handler_on_main_thread() {
        const Ref threading = Ref::steal(PyImport_ImportModule("threading"));
        const Ref signal = Ref::steal(PyImport_ImportModule("signal"));
        const Ref current = threading ? Ref::steal(PyObject_CallMethod(threading.get(), "current_thread", nullptr)) : Ref{};
        const Ref main = threading ? Ref::steal(PyObject_CallMethod(threading.get(), "main_thread", nullptr)) : Ref{};
        const Ref handler = signal ? Ref::steal(PyObject_CallMethod(signal.get(), "getsignal", "i", SIGINT)) : Ref{};
        const Ref default_handler = signal ? Ref::steal(PyObject_GetAttrString(signal.get(), "default_int_handler")) : Ref{};
        const bool ok = current && main && handler && default_handler && current.get() == main.get() &&
                        handler.get() == default_handler.get();
        PyErr_Clear();
        return ok;
    }

    bool installed_ = false;
    struct sigaction previous_ = {};
};

}  // namespace

Interrupt signal_check() {
    auto watch = std::make_shared<SigintWatch>();
    return Interrupt([watch] { watch->check(); });
}

#else

Interrupt signal_check() {
    return Interrupt([] {
        if (PyErr_CheckSignals() != 0) throw PythonError{};
    });
}

#endif

}  // namespace facetry::python
