// Native results to new Python objects. The interpreter running out of memory while it creates an
// object is the caller's MemoryError; failing to create one (a list, tuple, int or float) for any
// other reason is an internal failure, "Python API call failed", after its error has been printed;
// failing to fill a set or to append to a list is an ordinary Python error.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <vector>

#include "lib/interrupt.hpp"
#include "lib/persistent_q_components.hpp"
#include "lib/types.hpp"
#include "pybindings/bulk_building.hpp"
#include "pybindings/py_ref.hpp"

namespace facetry::python {

Ref created(PyObject* new_object, std::source_location where = std::source_location::current());

Ref int_from_unsigned(std::uint64_t value);
Ref int_from_signed(std::int64_t value);
Ref float_from(double value);
Ref new_list(std::size_t length = 0);
void append(const Ref& list, Ref item);

// One Python int per value for the length of a result: a result names the same vertices and positions
// again and again (a vertex is in a component of every level), and ints are immutable, so sharing them
// is invisible but for identity. The values a result may hold are known up front (the positions of the
// simplices, the vertices of the graph), so each has a slot: at its offset from the lowest value when
// the values are close together, else found by a binary search.
class IntCache {
public:
    explicit IntCache(std::size_t count);                // the values 0 .. count - 1
    explicit IntCache(std::span<const Vertex> values);  // ascending and distinct
    IntCache(const IntCache&) = delete;
    IntCache& operator=(const IntCache&) = delete;

    // Borrowed; valid while the cache lives. The value must be one of the cache's.
    PyObject* get(std::uint32_t value);

private:
    std::size_t slot_of(std::uint32_t value) const;

    std::span<const Vertex> values_;  // searched when the values are too spread for a table
    bool by_offset_ = true;            // slot = value - lowest_
    std::uint32_t lowest_ = 0;
    std::vector<Ref> ints_;
};

// Each ticks `interrupt` once per value: a result of millions of sets takes seconds to build, and a
// Ctrl-C must be answered in that stage as in the others.
Ref list_of(std::span<const std::uint32_t> values, IntCache& ints, const Interrupt& interrupt);  // at its final length
Ref set_of(std::span<const std::uint32_t> values, IntCache& ints, const Interrupt& interrupt);   // in the order given

// Levels in order, each a list of components, each a set of ints: simplex positions below
// `simplex_count`, or vertices of `vertices` (ascending, distinct). Each level is released on the native
// side as soon as its Python list exists.
Ref from_simplex_hierarchy(SimplexHierarchy levels, std::size_t simplex_count, const Interrupt& interrupt);
Ref from_vertex_levels(ComponentLevels levels, std::span<const Vertex> vertices, const Interrupt& interrupt);

// ((q, [vertices]), birth, death) per record, built as the records arrive: each record's vertices are
// released as soon as its list exists, so the native side never holds more than one record while
// the result grows. The records arrive while the core runs, so the builder (and its bulk building)
// lives for the whole computation; `expected_records` only decides whether the result is built into
// arenas mapped ahead (see BulkBuilding).
class PersistenceRecordsBuilder final : public PersistenceRecordSink {
public:
    PersistenceRecordsBuilder(std::size_t expected_records, const Interrupt& interrupt);
    void begin(std::span<const Vertex> labels) override;
    void take(PersistenceRecord&& record) override;
    void take_lasting(PersistenceRecord&& record) override;
    Ref result() &&;

private:
    Ref tuple_of_record(PersistenceRecord&& record);

    BulkBuilding building_;
    const Interrupt& interrupt_;
    std::vector<Vertex> labels_;  // the values of ints_, which searches them
    std::optional<IntCache> ints_;
    std::vector<Ref> levels_;  // the q ints, by q
    Ref result_;
    Ref lasting_;  // the records of take_lasting, which go after the others
};

}  // namespace facetry::python
