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

// Written by the signal handlers, read by the checks: only the main thread touches them otherwise, and
// it holds the interpreter lock while it does.
volatile std::sig_atomic_t sigint_seen = 0;
volatile std::sig_atomic_t python_code_depth = 0;  // > 0: the interpreter gets the signal
volatile std::sig_atomic_t handler_due = 0;         // a hooked signal arrived since the last look
struct sigaction interpreter_handler = {};           // SIGINT's, which the outermost watch replaced
struct sigaction hooked_handlers[NSIG] = {};         // the interpreter's, of each hooked signal
bool hooked[NSIG] = {};
bool call_active = false;     // an outermost watch of the main thread is alive
bool sigint_watched = false;  // ... and has taken SIGINT over
bool hooks_in_place = false;  // ... and has hooked the signals with Python handlers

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

// In front of the interpreter's own handler of a signal with a Python handler: the interpreter notes
// the signal as ever, and the next check knows that a handler is due.
extern "C" void on_hooked_signal(int signum, siginfo_t* info, void* context) {
    handler_due = 1;
    const struct sigaction& interpreter = hooked_handlers[signum];
    if ((interpreter.sa_flags & SA_SIGINFO) != 0) {
        interpreter.sa_sigaction(signum, info, context);
    } else if (interpreter.sa_handler != SIG_DFL && interpreter.sa_handler != SIG_IGN) {
        interpreter.sa_handler(signum);
    }
}

// Python handles signals on the process's main thread only.
bool on_main_thread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// Puts back what a watch replaced, unless the caller's code has set the signal's disposition since
// (signal.signal from an __index__, say): that one stays. One system call unless it has.
bool restore_unless_changed(int number, void (*handler)(int, siginfo_t*, void*), const struct sigaction& saved) {
    struct sigaction replaced = {};
    if (sigaction(number, &saved, &replaced) != 0) return false;
    if ((replaced.sa_flags & SA_SIGINFO) != 0 && replaced.sa_sigaction == handler) return true;
    sigaction(number, &replaced, nullptr);
    return false;
}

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

// The numbers of the signals with a Python handler. Being Python code with a loop, it also has the
// interpreter run the handlers of the signals that have arrived: PyPy runs them at a loop of Python
// code, never while native code runs, nor for PyErr_CheckSignals.
constexpr const char* kHandledSignalsSource =
    "from signal import NSIG, getsignal\n"
    "def handled_signals(getsignal=getsignal, callable=callable, numbers=range(1, NSIG)):\n"
    "    return [number for number in numbers if callable(getsignal(number))]\n";

PyObject* handled_signals_function() {
    static PyObject* function = nullptr;  // kept for the process, which runs one PyPy interpreter
    if (function == nullptr) {
        const Ref builtins = checked(PyImport_ImportModule("builtins"));
        const Ref globals = checked(PyDict_New());
        checked_status(PyDict_SetItemString(globals.get(), "__builtins__", builtins.get()));
        const Ref done = checked(PyRun_String(kHandledSignalsSource, Py_file_input, globals.get(), globals.get()));
        function = Ref::borrow(PyDict_GetItemString(globals.get(), "handled_signals")).release();
        if (function == nullptr) raise_error(PyExc_SystemError, "the signal scan was not defined");
    }
    return function;
}

// Puts the hook in front of the interpreter's handler of the signal, unless it is there already.
void hook(int number) {
    if (number <= 0 || number >= NSIG || hooked[number] || (number == SIGINT && sigint_watched)) return;
    struct sigaction current = {};
    if (sigaction(number, nullptr, &current) != 0) return;
    const bool has_handler = (current.sa_flags & SA_SIGINFO) != 0 ||
                             (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
    if (!has_handler) return;
    hooked_handlers[number] = current;  // before the hook can run
    struct sigaction in_front = {};
    in_front.sa_sigaction = on_hooked_signal;
    in_front.sa_flags = SA_SIGINFO | (current.sa_flags & (SA_RESTART | SA_ONSTACK));
    in_front.sa_mask = current.sa_mask;
    hooked[number] = sigaction(number, &in_front, nullptr) == 0;
}

// Runs the handlers now due and hooks every signal with a Python handler (the ones already hooked
// stay): one Python call and, per signal, one look at its disposition. Throws PythonError with what
// a handler raised.
void run_due_handlers_and_hook() {
    handler_due = 0;
    const Ref numbers = checked(PyObject_CallNoArgs(handled_signals_function()));
    if (!PyList_CheckExact(numbers.get())) raise_error(PyExc_SystemError, "the signal scan returned no list");
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(numbers.get()); ++i) {
        const long number = PyLong_AsLong(PyList_GET_ITEM(numbers.get(), i));
        if (number == -1 && PyErr_Occurred() != nullptr) throw PythonError{};
        hook(static_cast<int>(number));
    }
    hooks_in_place = true;
}

void unhook_all() {
    for (int number = 1; number < NSIG; ++number) {
        if (!hooked[number]) continue;
        hooked[number] = false;
        restore_unless_changed(number, on_hooked_signal, hooked_handlers[number]);
    }
    hooks_in_place = false;
    handler_due = 0;
}

}  // namespace

SignalWatch::SignalWatch() : interrupt_([this] { check(); }) {
    if (!on_main_thread()) return;
    if (call_active) {  // the outer call's watch stays, with any signal it has noted
        nested_ = true;
        outer_python_code_ = python_code_depth;
        python_code_depth = 0;
        return;
    }
    const bool take_sigint = default_handler_installed();
    outermost_ = true;
    call_active = true;
    if (!take_sigint) return;
    struct sigaction noting = {};
    noting.sa_sigaction = on_sigint;
    noting.sa_flags = SA_SIGINFO;
    sigemptyset(&noting.sa_mask);
    sigint_seen = 0;
    installed_ = sigaction(SIGINT, &noting, &interpreter_handler) == 0;
    sigint_watched = installed_;
}

SignalWatch::~SignalWatch() {
    if (nested_) {
        python_code_depth = outer_python_code_;
        return;
    }
    if (!outermost_) return;
    call_active = false;
    unhook_all();
    if (!installed_) return;
    sigint_watched = false;
    const bool restored = restore_unless_changed(SIGINT, on_sigint, interpreter_handler);
    if (sigint_seen) {  // arrived after the last check: the interpreter's turn, if the handler is still its
        sigint_seen = 0;
        if (restored) std::raise(SIGINT);
    }
}

void SignalWatch::check() const {
    if (!outermost_ && !nested_) return;
    if (sigint_watched && sigint_seen) {
        sigint_seen = 0;
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw PythonError{};
    }
    if (!hooks_in_place || handler_due) run_due_handlers_and_hook();
}

PythonCodeStretch::PythonCodeStretch() noexcept {
    if (!sigint_watched || !on_main_thread()) return;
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
