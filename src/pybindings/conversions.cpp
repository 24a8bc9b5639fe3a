#include "pybindings/conversions.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "pybindings/fetched_error.hpp"

namespace facetry::python {

namespace {

// A sequence's length only sizes the first allocation: __len__ may claim far more items than the
// iterator yields, and the vector grows as needed anyway.
constexpr std::size_t kMaxReservation = std::size_t{1} << 20;

[[noreturn]] void fail_conversion(PyObject* object, const char* target) {
    raise_error(PyExc_TypeError, "'" + type_name_of(object) + "' object cannot be converted to '" + target + "'");
}

std::uint64_t to_uint64(PyObject* integer) {
    const unsigned long long value = PyLong_AsUnsignedLongLong(integer);
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) throw PythonError{};
    return value;
}

}  // namespace

std::string type_name_of(PyObject* object) {
    const Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__"));
    if (name && PyUnicode_Check(name.get())) {
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(name.get(), &size)) {
            return std::string(utf8, static_cast<std::size_t>(size));
        }
    }
    if (PyErr_Occurred() != nullptr) discard_pending_error();
    return "<failed to extract type name>";
}

Vertex to_vertex(PyObject* object) {
    std::uint64_t value = 0;
    if (PyLong_Check(object)) {
        value = to_uint64(object);
    } else {
        // PyPy's unsigned conversion would apply __index__ itself; CPython's would refuse. Doing it
        // here gives both the same behaviour.
        const Ref index = checked(PyNumber_Index(object));
        value = to_uint64(index.get());
    }
    if (value > std::numeric_limits<Vertex>::max()) {
        raise_error(PyExc_OverflowError, "out of range integral type conversion attempted");
    }
    return static_cast<Vertex>(value);
}

double to_double(PyObject* object) {
    if (PyFloat_CheckExact(object)) return PyFloat_AS_DOUBLE(object);
    const double value = PyFloat_AsDouble(object);
    if (value != -1.0 || PyErr_Occurred() == nullptr) return value;
#if defined(PYPY_VERSION)
    // PyPy's PyFloat_AsDouble refuses objects that only have __index__, which CPython's accepts.
    if (PyErr_ExceptionMatches(PyExc_TypeError) && PyIndex_Check(object) &&
        !PyObject_HasAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__float__")) {
        PyErr_Clear();
        const Ref index = checked(PyNumber_Index(object));
        const double converted = PyLong_AsDouble(index.get());
        if (converted == -1.0 && PyErr_Occurred() != nullptr) throw PythonError{};
        return converted;
    }
#endif
    throw PythonError{};
}

MaxQ to_max_q(PyObject* object) {
    if (object == Py_None) return std::nullopt;
    return to_vertex(object);
}

std::size_t expect_sequence(PyObject* object) {
    if (PyUnicode_Check(object)) {
        raise_error(PyExc_TypeError, "'str' object cannot be converted to a vector of items");
    }
    if (PySequence_Check(object) == 0) fail_conversion(object, "Sequence");
    const Py_ssize_t length = PySequence_Size(object);
    if (length < 0) {
        discard_pending_error();
        return 0;
    }
    return std::min(static_cast<std::size_t>(length), kMaxReservation);
}

void expect_tuple(PyObject* object, std::size_t length) {
    if (!PyTuple_Check(object)) fail_conversion(object, "PyTuple");
    const auto actual = static_cast<std::size_t>(PyTuple_GET_SIZE(object));
    if (actual != length) {
        raise_error(PyExc_ValueError, "expected tuple of length " + std::to_string(length) +
                                          ", but got tuple of length " + std::to_string(actual));
    }
}

// Braced initialisation evaluates its items in order, so the fields convert in index order.
Edge to_edge(PyObject* object) {
    expect_tuple(object, 2);
    return Edge{to_vertex(PyTuple_GET_ITEM(object, 0)), to_vertex(PyTuple_GET_ITEM(object, 1))};
}

WeightedEdge to_weighted_edge(PyObject* object) {
    expect_tuple(object, 3);
    return WeightedEdge{to_vertex(PyTuple_GET_ITEM(object, 0)), to_vertex(PyTuple_GET_ITEM(object, 1)),
                        to_double(PyTuple_GET_ITEM(object, 2))};
}

std::vector<Vertex> to_vertices(PyObject* object) { return to_vector(object, to_vertex); }

}  // namespace facetry::python
