/*
 * Binds a method definition to a module as a function object, lists its name in __all__ and sets
 * it as an attribute. The first failing step throws and skips the rest.
 */
#include "pybindings/module_functions.hpp"

#include "pybindings/python_error.hpp"

namespace facetry::python {

namespace {

// The module's __all__, created as an empty list when it has none.
Ref all_list(PyObject* module) {
    Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        // Only a missing attribute leads to a new list; another error, such as one raised by a
        // custom lookup, goes on to the caller.
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw PythonError{};
        PyErr_Clear();
        all = checked(PyList_New(0));
        checked_status(PyObject_SetAttrString(module, "__all__", all.get()));
    }
    if (!PyList_Check(all.get())) raise_error(PyExc_TypeError, "the module's __all__ is not a list");
    return all;
}

}  // namespace

void add_function(PyObject* module, PyMethodDef& definition) {
    const Ref module_name = checked(PyObject_GetAttrString(module, "__name__"));
    const Ref function = checked(PyCFunction_NewEx(&definition, module, module_name.get()));
    const Ref name = checked(PyObject_GetAttrString(function.get(), "__name__"));
    checked_status(PyList_Append(all_list(module).get(), name.get()));
    checked_status(PyObject_SetAttr(module, name.get(), function.get()));
}

}  // namespace facetry::python
