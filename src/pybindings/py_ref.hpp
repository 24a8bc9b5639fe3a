// An owning reference to a Python object. Ownership is explicit where a handle is made: steal() adopts
// a new reference returned by the C API, borrow() takes one more on a borrowed pointer. There is no
// implicit conversion to PyObject*, so a handle cannot be passed to Py_DECREF by mistake.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

namespace facetry::python {

class Ref {
public:
    Ref() noexcept = default;
    ~Ref() { Py_XDECREF(object_); }

    static Ref steal(PyObject* object) noexcept { return Ref(object); }
    static Ref borrow(PyObject* object) noexcept {
        Py_XINCREF(object);
        return Ref(object);
    }

    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        reset(std::exchange(other.object_, nullptr));
        return *this;
    }

    PyObject* get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Hands the reference over to a caller or to an API that steals it.
    [[nodiscard]] PyObject* release() noexcept { return std::exchange(object_, nullptr); }

    // Swaps first and releases the old object after: its destructor may run Python code that
    // reaches this handle again, and must then find it already in its new state.
    void reset(PyObject* adopted = nullptr) noexcept {
        PyObject* old = std::exchange(object_, adopted);
        Py_XDECREF(old);
    }

private:
    explicit Ref(PyObject* object) noexcept : object_(object) {}

    PyObject* object_ = nullptr;
};

}  // namespace facetry::python
