// Native results to new Python objects. The interpreter failing to create an object (a list, tuple,
// int or float) is an internal failure, "Python API call failed", after its error has been printed;
// failing to fill a set or to append to a list is an ordinary Python error.
#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <vector>

#include "lib/types.hpp"
#include "pybindings/py_ref.hpp"

namespace facetry::python {

Ref created(PyObject* new_object, std::source_location where = std::source_location::current());

Ref int_from_unsigned(std::uint64_t value);
Ref int_from_signed(std::int64_t value);
Ref float_from(double value);
Ref new_list(std::size_t length = 0);
void append(const Ref& list, Ref item);
Ref list_of(std::span<const std::uint32_t> values);  // created at its final length
Ref set_of(std::span<const std::uint32_t> values);   // filled in the order given

// Levels in order, each a list of components, each a set of ints. Each level is released on the
// native side as soon as its Python list exists.
Ref from_levels(std::vector<std::vector<std::vector<std::uint32_t>>> levels);

// ((q, [vertices]), birth, death) per record.
Ref from_persistence_records(const std::vector<PersistenceRecord>& records);

}  // namespace facetry::python
