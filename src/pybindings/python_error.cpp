#include "pybindings/python_error.hpp"

namespace facetry::python {

void raise_error(PyObject* type, std::string_view message) {
    // "replace" keeps a message built from arbitrary bytes readable instead of failing to decode it.
    const Ref text = Ref::steal(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                                     "replace"));
    if (text) PyErr_SetObject(type, text.get());
    throw PythonError{};
}

}  // namespace facetry::python
