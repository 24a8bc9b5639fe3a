// The entry point of the extension module facetry (single-phase initialisation).
#include "pybindings/bulk_building.hpp"
#include "pybindings/call_boundary.hpp"
#include "pybindings/functions.hpp"
#include "pybindings/interpreter_cache.hpp"
#include "pybindings/module_functions.hpp"

namespace {

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "facetry", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Kept for the life of the interpreter that created it: importing again there, for instance after the
// module was removed from sys.modules, yields the very same object. Another interpreter of the process
// (a subinterpreter, for which CPython calls the entry point again) gets a module of its own: handing
// it this one would let its finalisation clear this module's functions.
constexpr const char* kModuleKey = "facetry.module";

}  // namespace

// Exported explicitly: the library is built with hidden visibility.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_facetry(void);

PyMODINIT_FUNC PyInit_facetry(void) {
    using namespace facetry::python;
    return guarded_call([] {
        if (PyObject* created = interpreter_cached(kModuleKey)) return Ref::borrow(created);
        prepare_collector_pause();
        Ref module = checked(PyModule_Create2(&module_definition, 1013));
#if defined(PYPY_VERSION)
        // PyPy takes an empty m_doc for none and leaves the module type's documentation showing.
        const Ref empty = checked(PyUnicode_FromString(""));
        checked_status(PyObject_SetAttrString(module.get(), "__doc__", empty.get()));
#endif
        for (PyMethodDef& definition : function_table()) add_function(module.get(), definition);
        interpreter_cache(kModuleKey, module.get());
        return module;
    });
}
