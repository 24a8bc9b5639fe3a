/*
 * Stores objects by key for the current interpreter, in a process-wide map on PyPy and in the
 * interpreter's state dictionary elsewhere. Both variants keep one reference per entry and hand
 * out borrowed pointers.
 */
#include "pybindings/interpreter_cache.hpp"

#include "pybindings/python_error.hpp"

#if defined(PYPY_VERSION)
#include <map>
#include <string>
#endif

namespace facetry::python {

#if defined(PYPY_VERSION)

// PyPy runs one interpreter per process, which has no state dictionary to offer.
namespace {
std::map<std::string, PyObject*>& process_cache() {
    static auto* cache = new std::map<std::string, PyObject*>;  // references kept for the process
    return *cache;
}
}  // namespace

PyObject* interpreter_cached(const char* key) {
    const auto it = process_cache().find(key);
    return it == process_cache().end() ? nullptr : it->second;
}

void interpreter_cache(const char* key, PyObject* object) {
    PyObject*& slot = process_cache()[key];
    Py_XDECREF(slot);
    // release() leaves the reference that borrow() took in the slot, where no Ref will drop it.
    slot = Ref::borrow(object).release();
}

#else

namespace {
PyObject* state_dictionary() {
    PyObject* dictionary = PyInterpreterState_GetDict(PyInterpreterState_Get());
    if (dictionary == nullptr) raise_error(PyExc_RuntimeError, "the interpreter has no state dictionary");
    return dictionary;
}
}  // namespace

PyObject* interpreter_cached(const char* key) {
    PyObject* dictionary = state_dictionary();
    const Ref name = checked(PyUnicode_FromString(key));
    PyObject* object = PyDict_GetItemWithError(dictionary, name.get());
    // Null means either a missing key or a failed lookup, and only the error indicator tells them
    // apart. An error already pending on entry would therefore turn a plain miss into a throw.
    if (object == nullptr && PyErr_Occurred() != nullptr) throw PythonError{};
    return object;
}

void interpreter_cache(const char* key, PyObject* object) {
    checked_status(PyDict_SetItemString(state_dictionary(), key, object));
}

#endif

}  // namespace facetry::python
