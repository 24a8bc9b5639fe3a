// Matching a METH_FASTCALL | METH_KEYWORDS call (argument array, positional count, keyword names whose
// values follow the positional ones) to a function's parameters, with CPython's wording for mistakes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "pybindings/py_ref.hpp"

namespace facetry::python {

// A module-level function whose parameters are all required and may be passed by position or by
// keyword, as every entry of the module's is.
struct ParameterDescription {
    std::string_view function_name;
    std::span<const std::string_view> positional;  // names, in order

    std::size_t slot_count() const { return positional.size(); }
};

// Fills slots[i] with a borrowed argument for parameter i. Throws PythonError with a TypeError set
// when the call does not match.
void match_arguments(const ParameterDescription& parameters, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, std::span<PyObject*> slots);

}  // namespace facetry::python
