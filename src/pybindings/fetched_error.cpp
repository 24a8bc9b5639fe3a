/*
 * Handles the interpreter's pending error as three owned references. An error is fetched out of
 * the interpreter, then either restored unchanged after a look at its type, or normalized, turned
 * into text and printed. While it is held here the interpreter has no pending error, so Python
 * calls made in between start clean.
 */
#include "pybindings/fetched_error.hpp"

#include <cstdio>
#include <cstring>

#include "pybindings/internal_failure_type.hpp"
#include "pybindings/python_error.hpp"

namespace facetry::python {

namespace {

// Expects no pending error, since str() may run Python code. If that or the UTF-8 conversion
// fails, the new error is cleared and the fixed text stands in.
std::string message_of(PyObject* value) {
    if (value != nullptr) {
        const Ref text = Ref::steal(PyObject_Str(value));
        Py_ssize_t size = 0;
        const char* utf8 = text ? PyUnicode_AsUTF8AndSize(text.get(), &size) : nullptr;
        if (utf8 != nullptr) return std::string(utf8, static_cast<std::size_t>(size));
        PyErr_Clear();
    }
    return "internal failure raised from Python code";
}

// PyErr_NormalizeException may replace all three objects and works on owned pointers, so the
// handles give up their references first and take back whatever comes out.
void normalize(FetchedError& error) noexcept {
    PyObject* type = error.type.release();
    PyObject* value = error.value.release();
    PyObject* traceback = error.traceback.release();
    PyErr_NormalizeException(&type, &value, &traceback);
    error = {Ref::steal(type), Ref::steal(value), Ref::steal(traceback)};
}

bool ends_with(const char* text, const char* suffix) {
    const std::size_t length = std::strlen(text), suffix_length = std::strlen(suffix);
    return length >= suffix_length && std::strcmp(text + length - suffix_length, suffix) == 0;
}

}  // namespace

FetchedError take_pending_error() noexcept {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    return {Ref::steal(type), Ref::steal(value), Ref::steal(traceback)};
}

void print_error(FetchedError error) noexcept {
    if (!error.type) return;
    normalize(error);
    PyErr_Display(error.type.get(), error.value.get(), error.traceback.get());
}

bool pending_is_internal_failure() noexcept {
    PyObject* type = PyErr_Occurred();
    if (type == nullptr || !PyType_Check(type)) return false;
    const char* name = reinterpret_cast<PyTypeObject*>(type)->tp_name;
    // A suffix test, because tp_name may carry a module path. A type called MyInternalFailure
    // passes too and is turned down by the identity test below.
    if (name == nullptr || !ends_with(name, "InternalFailure")) return false;
    // A rare candidate: looking the type up may itself fail, so the error is set aside meanwhile.
    FetchedError error = take_pending_error();
    const bool same = error.type.get() == existing_internal_failure_type();
    PyErr_Restore(error.type.release(), error.value.release(), error.traceback.release());
    return same;
}

std::string resume_pending_internal_failure() noexcept {
    FetchedError error = take_pending_error();
    normalize(error);
    // The text must be read before print_error takes the error over.
    std::string message = message_of(error.value.get());
    std::fputs("facetry: resuming an internal failure fetched back from Python\n"
               "Python stack trace below:\n",
               stderr);
    std::fflush(stderr);
    print_error(std::move(error));
    return message;
}

void discard_ordinary_error() {
    // Needs a pending error. KeyboardInterrupt and SystemExit derive from BaseException directly,
    // so they do not match.
    if (PyErr_ExceptionMatches(PyExc_Exception) == 0) throw PythonError{};
    PyErr_Clear();
}

}  // namespace facetry::python
