#include "pybindings/internal_failure_type.hpp"

namespace facetry::python {

namespace {

constexpr const char* kDocumentation =
    "Raised when the native code of facetry fails internally: a broken invariant or an unexpected "
    "condition in the compiled routines, not a problem with the arguments.\n\n"
    "Like SystemExit, it derives from BaseException rather than Exception, so that it typically "
    "propagates all the way through the stack and makes the interpreter exit instead of being "
    "caught by a generic `except Exception` handler.";

PyObject* cached_type = nullptr;  // one reference, never released: the type lives as long as the process

}  // namespace

PyObject* internal_failure_type() {
    if (cached_type == nullptr) {
        cached_type = PyErr_NewExceptionWithDoc("binding_runtime.InternalFailure", kDocumentation,
                                                PyExc_BaseException, nullptr);
    }
    return cached_type;
}

void set_internal_failure(std::string_view message) {
    PyObject* type = internal_failure_type();
    if (type == nullptr) return;
    const Ref text = Ref::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                                     "replace"));
    if (!text) return;
    const Ref instance = Ref::steal(PyObject_CallFunctionObjArgs(type, text.get(), nullptr));
    if (!instance) return;
    PyErr_SetObject(type, instance.get());
}

}  // namespace facetry::python
