/*
 * Creates the exception type that reports native failures, once per interpreter, and raises it.
 * The functions share one cache key: internal_failure_type() creates and stores the type on a
 * miss, existing_internal_failure_type() only looks it up, and set_internal_failure() obtains it
 * before building an instance. Exceptions thrown by the cache helpers are turned into a null
 * result here.
 */
#include "pybindings/internal_failure_type.hpp"

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <new>

#include "pybindings/interpreter_cache.hpp"
#include "pybindings/python_error.hpp"

namespace facetry::python {

namespace {

constexpr const char* kDocumentation =
    "Raised when the native code of facetry fails internally: a broken invariant or an unexpected "
    "condition in the compiled routines, not a problem with the arguments.\n\n"
    "Like SystemExit, it derives from BaseException rather than Exception, so that it typically "
    "propagates all the way through the stack and makes the interpreter exit instead of being "
    "caught by a generic `except Exception` handler.";

// Every shared library built from these sources (facetry, and facetry_testing for the tests) has a
// type of its own, so the key names this copy of the code.
const char* cache_key() {
    // Formatted once, on first use, since the static lives as long as the library. The address of
    // kDocumentation, a constant with internal linkage, differs between two libraries loaded in
    // one process, and so do their keys.
    static const auto key = [] {
        std::array<char, 64> text{};
        std::snprintf(text.data(), text.size(), "binding_runtime.InternalFailure@%" PRIxPTR,
                      reinterpret_cast<std::uintptr_t>(&kDocumentation));
        return text;
    }();
    return key.data();
}

}  // namespace

PyObject* internal_failure_type() {
    try {
        if (PyObject* cached = interpreter_cached(cache_key())) return cached;
        const Ref type = checked(PyErr_NewExceptionWithDoc("binding_runtime.InternalFailure", kDocumentation,
                                                           PyExc_BaseException, nullptr));
        // The cache takes its own reference, so the type outlives the local Ref and the pointer
        // returned below can be borrowed.
        interpreter_cache(cache_key(), type.get());
        return interpreter_cached(cache_key());
    } catch (const PythonError&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
        return nullptr;
    }
}

PyObject* existing_internal_failure_type() noexcept {
    PyObject* type = nullptr;
    try {
        // A lookup that throws gives the same null as a type that was never created.
        type = interpreter_cached(cache_key());
    } catch (...) {
    }
    PyErr_Clear();  // called with no error pending; a failed lookup leaves none behind either
    return type;
}

void set_internal_failure(std::string_view message) {
    PyObject* type = internal_failure_type();
    if (type == nullptr) return;
    const Ref text = Ref::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                                     "replace"));
    // Each early return leaves the error of the step that failed pending, in place of the
    // InternalFailure.
    if (!text) return;
    const Ref instance = Ref::steal(PyObject_CallFunctionObjArgs(type, text.get(), nullptr));
    if (!instance) return;
    PyErr_SetObject(type, instance.get());
}

}  // namespace facetry::python
