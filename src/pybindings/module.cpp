// The entry point of the extension module facetry (single-phase initialisation).
#include "pybindings/call_boundary.hpp"
#include "pybindings/functions.hpp"
#include "pybindings/module_functions.hpp"

namespace {

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "facetry", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// One reference kept for the life of the process: importing again, for instance after the module was
// removed from sys.modules, yields the very same object.
PyObject* created_module = nullptr;

}  // namespace

// Exported explicitly: the library is built with hidden visibility.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_facetry(void);

PyMODINIT_FUNC PyInit_facetry(void) {
    using namespace facetry::python;
    return guarded_call([] {
        if (created_module != nullptr) return Ref::borrow(created_module);
        Ref module = checked(PyModule_Create2(&module_definition, 1013));
#if defined(PYPY_VERSION)
        // PyPy takes an empty m_doc for none and leaves the module type's documentation showing.
        const Ref empty = checked(PyUnicode_FromString(""));
        checked_status(PyObject_SetAttrString(module.get(), "__doc__", empty.get()));
#endif
        for (PyMethodDef& definition : function_table()) add_function(module.get(), definition);
        created_module = Ref::borrow(module.get()).release();
        return module;
    });
}
