#include "pybindings/module_functions.hpp"

#include "pybindings/python_error.hpp"

namespace facetry::python {

namespace {

// Interned once and kept for the life of the process.
PyObject* interned(PyObject*& cache, const char* text) {
    if (cache == nullptr) cache = PyUnicode_InternFromString(text);
    if (cache == nullptr) throw PythonError{};
    return cache;
}

PyObject* name_key() {
    static PyObject* cache = nullptr;
    return interned(cache, "__name__");
}

PyObject* all_key() {
    static PyObject* cache = nullptr;
    return interned(cache, "__all__");
}

// The module's __all__, created as an empty list when it has none.
Ref all_list(PyObject* module) {
    Ref all = Ref::steal(PyObject_GetAttr(module, all_key()));
    if (!all) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
        PyErr_Clear();
        all = checked(PyList_New(0));
        checked_status(PyObject_SetAttr(module, all_key(), all.get()));
    }
    if (!PyList_Check(all.get())) raise_error(PyExc_TypeError, "the module's __all__ is not a list");
    return all;
}

}  // namespace

void add_function(PyObject* module, PyMethodDef& definition) {
    const Ref module_name = checked(PyObject_GetAttr(module, name_key()));
    const Ref function = checked(PyCFunction_NewEx(&definition, module, module_name.get()));
    const Ref name = checked(PyObject_GetAttr(function.get(), name_key()));
    checked_status(PyList_Append(all_list(module).get(), name.get()));
    checked_status(PyObject_SetAttr(module, name.get(), function.get()));
}

}  // namespace facetry::python
