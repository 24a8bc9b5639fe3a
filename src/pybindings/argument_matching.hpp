// Matching a METH_FASTCALL | METH_KEYWORDS call (argument array, positional count, keyword names whose
// values follow the positional ones) to a function's parameters, with CPython's wording for mistakes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "pybindings/py_ref.hpp"

namespace facetry::python {

struct KeywordOnlyParameter {
    std::string_view name;
    bool required;
};

struct ParameterDescription {
    std::string_view function_name;
    std::string_view class_name;                       // empty for a module-level function
    std::span<const std::string_view> positional;      // names, in order
    std::size_t positional_only_count;                 // a prefix of `positional`
    std::size_t required_positional_count;             // a prefix of `positional`
    std::span<const KeywordOnlyParameter> keyword_only;

    std::size_t slot_count() const { return positional.size() + keyword_only.size(); }
};

// Fills slots[i] (positional parameters, then keyword-only ones) with a borrowed argument, leaving
// absent optional ones NULL. Throws PythonError with a TypeError set when the call does not match.
void match_arguments(const ParameterDescription& parameters, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, std::span<PyObject*> slots);

}  // namespace facetry::python
