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

std::uint64_t index_value(PyObject* object) {
    if (PyLong_CheckExact(object)) return to_uint64(object);
    [[maybe_unused]] const PythonCodeStretch stretch;
    if (PyLong_Check(object)) return to_uint64(object);
    // PyPy's unsigned conversion would apply __index__ itself; CPython's would refuse. Doing it here
    // gives both the same behaviour.
    const Ref index = checked(PyNumber_Index(object));
    return to_uint64(index.get());
}

std::size_t tuple_length(PyObject* tuple);
Ref tuple_item(PyObject* tuple, std::size_t index);

#if defined(PYPY_VERSION)
// Whether the type or one of its bases defines __float__, which is what CPython's float slot reflects.
// Looked up along the type's MRO: hasattr(type(w), "__float__") would also find a metaclass's method.
bool defines_float(PyTypeObject* type) {
    static PyObject* name = nullptr;  // kept for the process, which runs one PyPy interpreter
    if (name == nullptr) name = checked(PyUnicode_InternFromString("__float__")).release();
    return _PyType_Lookup(type, name) != nullptr;
}

// PyPy's C view of a tuple subclass is a copy sized by the subclass's own __len__ and filled from its
// own __iter__ (too few items leave the rest unset), where CPython reads the stored items. Reading
// through the methods of tuple itself gives the stored items on both.
Ref call_tuple_method(const char* name, PyObject* tuple, PyObject* argument) {
    const Ref method = checked(PyObject_GetAttrString(reinterpret_cast<PyObject*>(&PyTuple_Type), name));
    return checked(PyObject_CallFunctionObjArgs(method.get(), tuple, argument, nullptr));
}

std::size_t tuple_length(PyObject* tuple) {
    if (PyTuple_CheckExact(tuple)) return static_cast<std::size_t>(PyTuple_GET_SIZE(tuple));
    const Ref length = call_tuple_method("__len__", tuple, nullptr);
    const Py_ssize_t value = PyLong_AsSsize_t(length.get());
    if (value < 0) throw PythonError{};
    return static_cast<std::size_t>(value);
}

Ref tuple_item(PyObject* tuple, std::size_t index) {
    if (PyTuple_CheckExact(tuple)) return Ref::borrow(PyTuple_GET_ITEM(tuple, static_cast<Py_ssize_t>(index)));
    const Ref position = checked(PyLong_FromSize_t(index));
    return call_tuple_method("__getitem__", tuple, position.get());
}
#else
std::size_t tuple_length(PyObject* tuple) { return static_cast<std::size_t>(PyTuple_GET_SIZE(tuple)); }

Ref tuple_item(PyObject* tuple, std::size_t index) {
    return Ref::borrow(PyTuple_GET_ITEM(tuple, static_cast<Py_ssize_t>(index)));
}
#endif

}  // namespace

std::string type_name_of(PyObject* object) {
    const Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__qualname__"));
    if (name && PyUnicode_Check(name.get())) {
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(name.get(), &size)) {
            return std::string(utf8, static_cast<std::size_t>(size));
        }
    }
    if (PyErr_Occurred() != nullptr) discard_ordinary_error();
    return "<failed to extract type name>";
}

Vertex to_vertex(PyObject* object) {
    const std::uint64_t value = index_value(object);
    if (value > std::numeric_limits<Vertex>::max()) {
        raise_error(PyExc_OverflowError, "out of range integral type conversion attempted");
    }
    return static_cast<Vertex>(value);
}

double to_double(PyObject* object) {
    if (PyFloat_CheckExact(object)) return PyFloat_AS_DOUBLE(object);
    [[maybe_unused]] const PythonCodeStretch stretch;
    if (PyFloat_Check(object)) {
        // CPython's float conversion reads the stored value of any float instance, PyPy's calls an
        // overridden __float__; float(w) is the same on both.
        const Ref value = checked(PyNumber_Float(object));
        return PyFloat_AsDouble(value.get());
    }
    const double value = PyFloat_AsDouble(object);
    if (value != -1.0 || PyErr_Occurred() == nullptr) return value;
#if defined(PYPY_VERSION)
    // PyPy's PyFloat_AsDouble refuses objects that only have __index__, which CPython's accepts.
    if (PyErr_ExceptionMatches(PyExc_TypeError) && PyIndex_Check(object) && !defines_float(Py_TYPE(object))) {
        PyErr_Clear();
        const Ref index = checked(PyNumber_Index(object));
        const double converted = PyLong_AsDouble(index.get());
        if (converted == -1.0 && PyErr_Occurred() != nullptr) throw PythonError{};
        return converted;
    }
#endif
    throw PythonError{};
}

CliqueBound to_max_q(PyObject* object) {
    if (object == Py_None) return std::nullopt;
    return to_vertex(object);
}

bool is_builtin_sequence(PyObject* object) {
#if defined(PYPY_VERSION)
    const bool range = false;  // no C-level range type to test against: taken as any other sequence
#else
    const bool range = PyRange_Check(object);
#endif
    return PyList_CheckExact(object) || PyTuple_CheckExact(object) || PyBytes_CheckExact(object) || range;
}

std::size_t expect_sequence(PyObject* object) {
    if (PyUnicode_Check(object)) {
        raise_error(PyExc_TypeError, "'str' object cannot be converted to a vector of items");
    }
    if (PySequence_Check(object) == 0) fail_conversion(object, "Sequence");
    Py_ssize_t length = 0;
    if (is_builtin_sequence(object)) {
        length = PySequence_Size(object);
    } else {
        [[maybe_unused]] const PythonCodeStretch stretch;
        length = PySequence_Size(object);
    }
    // Only a hint: an ordinary error is ignored, but a KeyboardInterrupt or SystemExit propagates.
    if (length < 0) {
        discard_ordinary_error();
        return 0;
    }
    return std::min(static_cast<std::size_t>(length), kMaxReservation);
}

Ref iterate(PyObject* object, bool runs_python_code) {
    if (!runs_python_code) return checked(PyObject_GetIter(object));
    [[maybe_unused]] const PythonCodeStretch stretch;
    return checked(PyObject_GetIter(object));
}

Ref next_item(PyObject* iterator, bool runs_python_code) {
    PyObject* item = nullptr;
    if (runs_python_code) {
        [[maybe_unused]] const PythonCodeStretch stretch;
        item = PyIter_Next(iterator);
    } else {
        item = PyIter_Next(iterator);
    }
    if (item == nullptr && PyErr_Occurred() != nullptr) throw PythonError{};
    return Ref::steal(item);
}

template <std::size_t N>
std::array<Ref, N> tuple_items(PyObject* object) {
    if (!PyTuple_Check(object)) fail_conversion(object, "PyTuple");
    const std::size_t actual = tuple_length(object);
    if (actual != N) {
        raise_error(PyExc_ValueError, "expected tuple of length " + std::to_string(N) +
                                          ", but got tuple of length " + std::to_string(actual));
    }
    std::array<Ref, N> items;
    for (std::size_t i = 0; i < N; ++i) items[i] = tuple_item(object, i);
    return items;
}

template std::array<Ref, 2> tuple_items<2>(PyObject*);
template std::array<Ref, 3> tuple_items<3>(PyObject*);

// Braced initialisation evaluates its items in order, so the fields convert in index order.
Edge to_edge(PyObject* object) {
    const auto [u, v] = tuple_items<2>(object);
    return Edge{to_vertex(u.get()), to_vertex(v.get())};
}

WeightedEdge to_weighted_edge(PyObject* object) {
    const auto [u, v, weight] = tuple_items<3>(object);
    return WeightedEdge{to_vertex(u.get()), to_vertex(v.get()), to_double(weight.get())};
}

std::vector<Vertex> to_vertices(PyObject* object, const Interrupt& interrupt) {
#if !defined(PYPY_VERSION)
    // A simplex is most often an exact list: it is read by position, as its iterator reads it (the
    // length is read again after every item, whose conversion may run code that changes the list),
    // without an iterator object per simplex.
    if (PyList_CheckExact(object)) {
        std::vector<Vertex> values;
        values.reserve(std::min(static_cast<std::size_t>(PyList_GET_SIZE(object)), kMaxReservation));
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(object); ++i) {
            interrupt.tick();
            const Ref item = Ref::borrow(PyList_GET_ITEM(object, i));
            values.push_back(to_vertex(item.get()));
        }
        return values;
    }
#endif
    return to_vector(object, interrupt, to_vertex);
}

}  // namespace facetry::python
