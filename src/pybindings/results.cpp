#include "pybindings/results.hpp"

#include <algorithm>
#include <utility>

#include "lib/internal_failure.hpp"
#include "pybindings/bulk_building.hpp"
#include "pybindings/fetched_error.hpp"
#include "pybindings/python_error.hpp"

namespace facetry::python {

namespace {

// PyTuple_SET_ITEM steals each reference, hence release(). The comma fold runs left to right, so
// index++ puts the items in argument order.
template <class... Items>
Ref tuple_of(Items... items) {
    Ref tuple = created(PyTuple_New(sizeof...(Items)));
    Py_ssize_t index = 0;
    (PyTuple_SET_ITEM(tuple.get(), index++, items.release()), ...);
    return tuple;
}

template <class Levels>
std::size_t component_count(const Levels& levels) {
    std::size_t count = 0;
    for (const auto& level : levels) count += level.size();
    return count;
}

template <class Levels>
Ref from_levels(Levels levels, IntCache& ints, const Interrupt& interrupt) {
    [[maybe_unused]] const BulkBuilding building(component_count(levels));
    Ref result = new_list();
    for (auto& level : levels) {
        Ref components = new_list();
        for (const auto component : level) append(components, set_of(component, ints, interrupt));
        append(result, std::move(components));
        // Moves the level into a temporary that is destroyed at the end of this statement, so the
        // native and Python forms of the whole result need not coexist.
        std::exchange(level, {});
    }
    return result;
}

}  // namespace

// Running out of memory keeps its Python error pending. Otherwise the error is taken and printed
// before the throw, as InternalFailure carries only its own text and `where`, which defaults to
// the line that called created().
Ref created(PyObject* new_object, std::source_location where) {
    if (new_object == nullptr) {
        if (PyErr_ExceptionMatches(PyExc_MemoryError) != 0) throw PythonError{};
        print_error(take_pending_error());
        throw InternalFailure("Python API call failed", where);
    }
    return Ref::steal(new_object);
}

Ref int_from_unsigned(std::uint64_t value) { return created(PyLong_FromUnsignedLongLong(value)); }
Ref int_from_signed(std::int64_t value) { return created(PyLong_FromLongLong(value)); }
Ref float_from(double value) { return created(PyFloat_FromDouble(value)); }
Ref new_list(std::size_t length) { return created(PyList_New(static_cast<Py_ssize_t>(length))); }

// PyList_Append takes a reference of its own; the one in `item` is dropped on return.
void append(const Ref& list, Ref item) { checked_status(PyList_Append(list.get(), item.get())); }

// The defaults by_offset_ = true and lowest_ = 0 make each value its own slot.
IntCache::IntCache(std::size_t count) : ints_(count) {}

namespace {

// Labels spread at most this much wider than their count are found at their offset from the lowest
// label (a table of at most 8 pointers per value, or 32 kB), the rest by a binary search.
constexpr std::size_t kTableSpread = 8;
constexpr std::size_t kTableSlack = 4096;

// Needs ascending values, as it reads only the ends. For two labels the limit is 8 * 2 + 4096 =
// 4112: 10 and 4000 differ by 3990 and get a table of 3991 slots, while 10 and 5000 differ by 4990
// and are searched, with 2 slots.
bool spans_a_table(std::span<const Vertex> values) {
    return values.empty() ||
           std::size_t{values.back()} - values.front() < kTableSpread * values.size() + kTableSlack;
}

}  // namespace

// ints_ is sized from by_offset_ and lowest_, so both must stay declared before it. values_ is
// only a view: the caller's labels must outlive the cache.
IntCache::IntCache(std::span<const Vertex> values)
    : values_(values),
      by_offset_(spans_a_table(values)),
      lowest_(values.empty() ? 0 : values.front()),
      ints_(values.empty() ? 0 : by_offset_ ? std::size_t{values.back()} - lowest_ + 1 : values.size()) {}

std::size_t IntCache::slot_of(std::uint32_t value) const {
    if (by_offset_) return std::size_t{value} - lowest_;  // below the lowest: past the end, refused
    return static_cast<std::size_t>(std::lower_bound(values_.begin(), values_.end(), value) - values_.begin());
}

PyObject* IntCache::get(std::uint32_t value) {
    const std::size_t slot = slot_of(value);
    // The bound is tested first because a search for a value above the last label yields
    // values_.size(), where values_[slot] must not be read.
    ensure(slot < ints_.size() && (by_offset_ || values_[slot] == value), "a result value outside the values it may hold");
    Ref& cached = ints_[slot];
    if (!cached) cached = int_from_unsigned(value);
    return cached.get();
}

Ref list_of(std::span<const std::uint32_t> values, IntCache& ints, const Interrupt& interrupt) {
    Ref list = new_list(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // PyList_SET_ITEM steals a reference, but the cache keeps its own, so one more is taken.
        // If a later step throws, the slots still null do no harm when the list is freed.
        PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), Ref::borrow(ints.get(values[i])).release());
        interrupt.tick();
    }
    return list;
}

Ref set_of(std::span<const std::uint32_t> values, IntCache& ints, const Interrupt& interrupt) {
    Ref set = checked(PySet_New(nullptr));
    for (const std::uint32_t value : values) {
        checked_status(PySet_Add(set.get(), ints.get(value)));
        interrupt.tick();
    }
    return set;
}

Ref from_simplex_hierarchy(SimplexHierarchy levels, std::size_t simplex_count, const Interrupt& interrupt) {
    IntCache positions(simplex_count);
    return from_levels(std::move(levels), positions, interrupt);
}

Ref from_vertex_levels(ComponentLevels levels, std::span<const Vertex> vertices, const Interrupt& interrupt) {
    IntCache ints(vertices);
    return from_levels(std::move(levels), ints, interrupt);
}

// A record is six objects: two tuples, a list of ints and two floats (the ints are shared).
PersistenceRecordsBuilder::PersistenceRecordsBuilder(std::size_t expected_records, const Interrupt& interrupt)
    : building_(6 * expected_records), interrupt_(interrupt), result_(new_list()), lasting_(new_list()) {}

void PersistenceRecordsBuilder::begin(std::span<const Vertex> labels) {
    labels_.assign(labels.begin(), labels.end());
    ints_.emplace(labels_);
}

Ref PersistenceRecordsBuilder::tuple_of_record(PersistenceRecord&& record) {
    ensure(ints_.has_value(), "a record before the labels");
    ensure(record.q >= 0, "a record of a negative level");
    const auto q = static_cast<std::size_t>(record.q);
    if (q >= levels_.size()) levels_.resize(q + 1);
    if (!levels_[q]) levels_[q] = int_from_signed(record.q);
    Ref vertices = list_of(record.vertices, *ints_, interrupt_);
    std::vector<Vertex>().swap(record.vertices);
    Ref component = tuple_of(Ref::borrow(levels_[q].get()), std::move(vertices));
    Ref birth = float_from(record.birth);
    Ref death = float_from(record.death);
    return tuple_of(std::move(component), std::move(birth), std::move(death));
}

void PersistenceRecordsBuilder::take(PersistenceRecord&& record) { append(result_, tuple_of_record(std::move(record))); }

void PersistenceRecordsBuilder::take_lasting(PersistenceRecord&& record) {
    append(lasting_, tuple_of_record(std::move(record)));
}

Ref PersistenceRecordsBuilder::result() && {
    const Py_ssize_t end = PyList_GET_SIZE(result_.get());
    checked_status(PyList_SetSlice(result_.get(), end, end, lasting_.get()));
    lasting_.reset();
    return std::move(result_);
}

}  // namespace facetry::python
