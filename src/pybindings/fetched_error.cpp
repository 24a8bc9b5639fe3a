#include "pybindings/fetched_error.hpp"

#include <cstdio>

#include "pybindings/internal_failure_type.hpp"

namespace facetry::python {

namespace {

bool is_internal_failure_type(PyObject* type) {
    PyObject* internal_failure = internal_failure_type();
    if (internal_failure == nullptr) {
        PyErr_Clear();  // it could not be created, so nothing can be an instance of it
        return false;
    }
    return type == internal_failure;
}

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

void normalize(FetchedError& error) noexcept {
    PyObject* type = error.type.release();
    PyObject* value = error.value.release();
    PyObject* traceback = error.traceback.release();
    PyErr_NormalizeException(&type, &value, &traceback);
    error = {Ref::steal(type), Ref::steal(value), Ref::steal(traceback)};
}

[[noreturn]] void resume_internal_failure(FetchedError error) {
    normalize(error);
    std::string message = message_of(error.value.get());
    std::fputs("facetry: resuming an internal failure fetched back from Python\n"
               "Python stack trace below:\n",
               stderr);
    std::fflush(stderr);
    print_error(std::move(error));
    throw ResumedInternalFailure{std::move(message)};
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

FetchedError fetch_pending_error() {
    if (PyErr_Occurred() == nullptr) {
        PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    }
    FetchedError error = take_pending_error();
    if (is_internal_failure_type(error.type.get())) resume_internal_failure(std::move(error));
    return error;
}

void restore_error(FetchedError error) noexcept {
    PyErr_Restore(error.type.release(), error.value.release(), error.traceback.release());
}

void discard_pending_error() { (void)fetch_pending_error(); }

}  // namespace facetry::python
