#include "pybindings/argument_matching.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "lib/internal_failure.hpp"
#include "pybindings/fetched_error.hpp"
#include "pybindings/python_error.hpp"

namespace facetry::python {

namespace {

std::string full_name(const ParameterDescription& parameters) {
    return std::string(parameters.function_name) + "()";
}

// 'a'  /  'a' and 'b'  /  'a', 'b', and 'c'
void append_name_list(std::string& message, const std::vector<std::string_view>& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) {
            // With three names the comma comes before every later name, the last included; with
            // two there is only " and ".
            if (names.size() > 2) message += ',';
            message += (i + 1 == names.size()) ? " and " : " ";
        }
        message += '\'';
        message += names[i];
        message += '\'';
    }
}

[[noreturn]] void fail_too_many_positional(const ParameterDescription& parameters, std::size_t given) {
    const std::size_t count = parameters.positional.size();
    std::string message = full_name(parameters) + " takes " + std::to_string(count);
    message += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") + " given";
    raise_error(PyExc_TypeError, message);
}

[[noreturn]] void fail_multiple_values(const ParameterDescription& parameters, std::string_view name) {
    std::string message = full_name(parameters) + " got multiple values for argument '";
    message += name;
    message += '\'';
    raise_error(PyExc_TypeError, message);
}

// Built as a Python str: the name may hold text that has no UTF-8 form (a lone surrogate).
[[noreturn]] void fail_unexpected_keyword(const ParameterDescription& parameters, PyObject* name) {
    const std::string prefix = full_name(parameters) + " got an unexpected keyword argument '";
    const Ref head = checked(PyUnicode_FromStringAndSize(prefix.data(), static_cast<Py_ssize_t>(prefix.size())));
    const Ref shown = checked(PyObject_Str(name));
    const Ref quote = checked(PyUnicode_FromString("'"));
    const Ref partial = checked(PyUnicode_Concat(head.get(), shown.get()));
    const Ref message = checked(PyUnicode_Concat(partial.get(), quote.get()));
    PyErr_SetObject(PyExc_TypeError, message.get());
    throw PythonError{};
}

[[noreturn]] void fail_missing(const ParameterDescription& parameters, const std::vector<std::string_view>& names) {
    std::string message = full_name(parameters) + " missing " + std::to_string(names.size()) + " required positional";
    message += names.size() == 1 ? " argument: " : " arguments: ";
    append_name_list(message, names);
    raise_error(PyExc_TypeError, message);
}

// The keyword as UTF-8, or nothing when it is not a str or has no UTF-8 form (it then matches no name).
std::optional<std::string_view> keyword_text(PyObject* name) {
    if (!PyUnicode_Check(name)) return std::nullopt;
    Py_ssize_t size = 0;
    // The view returned below points into a buffer owned by the str object, so it must not outlive
    // the keyword name.
    const char* utf8 = PyUnicode_AsUTF8AndSize(name, &size);
    if (utf8 == nullptr) {
        // A failed conversion leaves a Python exception set, which must be dealt with before
        // fail_unexpected_keyword makes further API calls.
        discard_ordinary_error();
        return std::nullopt;
    }
    return std::string_view(utf8, static_cast<std::size_t>(size));
}

}  // namespace

void match_arguments(const ParameterDescription& parameters, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, std::span<PyObject*> slots) {
    ensure(slots.size() == parameters.slot_count(), "one slot per parameter");
    std::fill(slots.begin(), slots.end(), nullptr);
    const std::size_t positional_count = parameters.positional.size();
    const std::size_t given = static_cast<std::size_t>(nargs);

    std::copy_n(args, std::min(given, positional_count), slots.begin());
    if (given > positional_count) fail_too_many_positional(parameters, given);

    const Py_ssize_t keyword_count = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t i = 0; i < keyword_count; ++i) {
        PyObject* name = PyTuple_GET_ITEM(kwnames, i);
        const std::optional<std::string_view> text = keyword_text(name);
        const auto found = text ? std::find(parameters.positional.begin(), parameters.positional.end(), *text)
                                : parameters.positional.end();
        if (found == parameters.positional.end()) fail_unexpected_keyword(parameters, name);
        const auto slot = static_cast<std::size_t>(found - parameters.positional.begin());
        if (slots[slot] != nullptr) fail_multiple_values(parameters, *text);
        slots[slot] = args[nargs + i];
    }

    std::vector<std::string_view> missing;
    for (std::size_t i = given; i < positional_count; ++i) {
        if (slots[i] == nullptr) missing.push_back(parameters.positional[i]);
    }
    if (!missing.empty()) fail_missing(parameters, missing);
}

}  // namespace facetry::python
