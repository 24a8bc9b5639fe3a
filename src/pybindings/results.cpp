#include "pybindings/results.hpp"

#include <utility>

#include "lib/internal_failure.hpp"
#include "pybindings/fetched_error.hpp"
#include "pybindings/python_error.hpp"

namespace facetry::python {

namespace {

template <class... Items>
Ref tuple_of(Items... items) {
    Ref tuple = created(PyTuple_New(sizeof...(Items)));
    Py_ssize_t index = 0;
    (PyTuple_SET_ITEM(tuple.get(), index++, items.release()), ...);
    return tuple;
}

// CPython's cyclic collector runs after every few hundred new containers, and its older generations
// rescan all that is alive, so building a million sets spent most of its time (2.6x overall) in
// collections of a result that cannot hold a cycle: lists and tuples of sets, ints and floats.
class CollectorPause {
public:
#if !defined(PYPY_VERSION) && PY_VERSION_HEX >= 0x030A0000
    CollectorPause() : was_enabled_(PyGC_Disable()) {}
    ~CollectorPause() {
        if (was_enabled_) PyGC_Enable();
    }
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;

private:
    int was_enabled_;
#endif
};

}  // namespace

Ref created(PyObject* new_object, std::source_location where) {
    if (new_object == nullptr) {
        print_error(take_pending_error());
        throw InternalFailure("Python API call failed", where);
    }
    return Ref::steal(new_object);
}

Ref int_from_unsigned(std::uint64_t value) { return created(PyLong_FromUnsignedLongLong(value)); }
Ref int_from_signed(std::int64_t value) { return created(PyLong_FromLongLong(value)); }
Ref float_from(double value) { return created(PyFloat_FromDouble(value)); }
Ref new_list(std::size_t length) { return created(PyList_New(static_cast<Py_ssize_t>(length))); }

void append(const Ref& list, Ref item) { checked_status(PyList_Append(list.get(), item.get())); }

Ref list_of(std::span<const std::uint32_t> values) {
    Ref list = new_list(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), int_from_unsigned(values[i]).release());
    }
    return list;
}

Ref set_of(std::span<const std::uint32_t> values) {
    Ref set = checked(PySet_New(nullptr));
    for (const std::uint32_t value : values) checked_status(PySet_Add(set.get(), int_from_unsigned(value).get()));
    return set;
}

Ref from_levels(std::vector<std::vector<std::vector<std::uint32_t>>> levels) {
    [[maybe_unused]] const CollectorPause pause;  // empty where the collector needs no pause
    Ref result = new_list();
    for (auto& level : levels) {
        Ref components = new_list();
        for (const auto& component : level) append(components, set_of(component));
        append(result, std::move(components));
        std::exchange(level, {});
    }
    return result;
}

Ref from_persistence_records(const std::vector<PersistenceRecord>& records) {
    [[maybe_unused]] const CollectorPause pause;  // empty where the collector needs no pause
    Ref result = new_list();
    for (const PersistenceRecord& record : records) {
        Ref vertices = list_of(record.vertices);
        Ref component = tuple_of(int_from_signed(record.q), std::move(vertices));
        Ref birth = float_from(record.birth);
        Ref death = float_from(record.death);
        append(result, tuple_of(std::move(component), std::move(birth), std::move(death)));
    }
    return result;
}

}  // namespace facetry::python
