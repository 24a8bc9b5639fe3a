#include "pybindings/call_boundary.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <source_location>
#include <string>

#include "lib/internal_failure.hpp"
#include "lib/size_limit.hpp"
#include "pybindings/fetched_error.hpp"
#include "pybindings/internal_failure_type.hpp"

namespace facetry::python {

namespace {

constexpr const char* kUnknownFailure = "internal failure in native code (no description available)";

void report(const std::source_location& where, const char* message) {
    std::fprintf(stderr, "facetry: internal failure at %s:%u:%u: %s\n", where.file_name(),
                 static_cast<unsigned>(where.line()), static_cast<unsigned>(where.column()), message);
    std::fflush(stderr);
}

void raise_internal_failure(const std::string& message) {
    // A C API call that failed half-way may have left an error; the internal failure supersedes it.
    PyErr_Clear();
    set_internal_failure(message);
}

// The pending error is the caller's, exactly as the interpreter raised it; only an InternalFailure
// coming back from Python code is continued as one of this call.
void pass_on_pending_error() {
    if (PyErr_Occurred() == nullptr) {
        PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    } else if (pending_is_internal_failure()) {
        raise_internal_failure(resume_pending_internal_failure());
    }
}

void translate_current_failure() {
    try {
        throw;
    } catch (const PythonError&) {
        pass_on_pending_error();
    } catch (const InternalFailure& failure) {
        report(failure.where(), failure.what());
        raise_internal_failure(failure.what());
    } catch (const std::bad_alloc&) {
        PyErr_Clear();
        PyErr_NoMemory();
    } catch (const SizeLimitExceeded& limit) {  // the caller's input, not a fault of the module
        PyErr_Clear();
        PyErr_SetString(PyExc_OverflowError, limit.what());
    } catch (const std::exception& failure) {
        report(std::source_location::current(), failure.what());
        raise_internal_failure(failure.what());
    } catch (...) {
        report(std::source_location::current(), kUnknownFailure);
        raise_internal_failure(kUnknownFailure);
    }
}

}  // namespace

PyObject* raise_current_failure() noexcept {
    try {
        translate_current_failure();
    } catch (const std::bad_alloc&) {  // a message could not be copied
        PyErr_Clear();
        PyErr_NoMemory();
    } catch (...) {
        std::fputs("facetry: fatal: a failure escaped at the boundary to the Python interpreter\n", stderr);
        std::abort();
    }
    return nullptr;
}

}  // namespace facetry::python
