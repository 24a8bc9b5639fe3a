/*
 * Distributes the arguments of one Python call over an array of slots, positional parameters first
 * and keyword-only ones after them, and raises TypeError when the call does not fit the
 * description. match_arguments does the work in one pass over the keywords, while the fail_
 * helpers word the messages and leave by exception, so the code after them can rely on the
 * condition they rule out. A null slot means "not given" throughout, and both the duplicate and
 * the missing checks depend on that. The slots receive the caller's pointers without added
 * references, so they are valid only while the call's arguments live.
 */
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
    std::string name;
    if (!parameters.class_name.empty()) {
        name += parameters.class_name;
        name += '.';
    }
    name += parameters.function_name;
    name += "()";
    return name;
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
    std::string message = full_name(parameters);
    // With 1 of 3 parameters required and 4 values given, the text reads "takes from 1 to 3
    // positional arguments but 4 were given".
    if (parameters.required_positional_count == count) {
        message += " takes " + std::to_string(count);
    } else {
        message += " takes from " + std::to_string(parameters.required_positional_count) + " to " +
                   std::to_string(count);
    }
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

[[noreturn]] void fail_names(const ParameterDescription& parameters, std::string_view what,
                             const std::vector<std::string_view>& names) {
    std::string message = full_name(parameters);
    message += what;
    append_name_list(message, names);
    raise_error(PyExc_TypeError, message);
}

[[noreturn]] void fail_missing(const ParameterDescription& parameters, std::string_view kind,
                               const std::vector<std::string_view>& names) {
    std::string what = " missing " + std::to_string(names.size()) + " required ";
    what += kind;
    what += names.size() == 1 ? " argument: " : " arguments: ";
    fail_names(parameters, what, names);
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

// Linear search for the first match; name_of lets it run over plain names and over keyword-only
// descriptions alike.
template <class Names, class NameOf>
std::optional<std::size_t> position_of(const Names& names, std::string_view wanted, NameOf name_of) {
    const auto found = std::find_if(names.begin(), names.end(), [&](const auto& n) { return name_of(n) == wanted; });
    if (found == names.end()) return std::nullopt;
    return static_cast<std::size_t>(found - names.begin());
}

}  // namespace

// args holds nargs positional values followed by one value per entry of kwnames, which may be null
// when there are no keywords. After an exception the slots may be partly filled.
void match_arguments(const ParameterDescription& parameters, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, std::span<PyObject*> slots) {
    ensure(slots.size() == parameters.slot_count(), "one slot per parameter");
    std::fill(slots.begin(), slots.end(), nullptr);
    const std::size_t positional_count = parameters.positional.size();
    const std::size_t given = static_cast<std::size_t>(nargs);

    // The min keeps surplus values out of the keyword-only slots before the count is rejected.
    std::copy_n(args, std::min(given, positional_count), slots.begin());
    if (given > positional_count) fail_too_many_positional(parameters, given);

    std::vector<std::string_view> positional_only_by_keyword;
    const Py_ssize_t keyword_count = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t i = 0; i < keyword_count; ++i) {
        PyObject* name = PyTuple_GET_ITEM(kwnames, i);
        PyObject* value = args[nargs + i];
        const std::optional<std::string_view> text = keyword_text(name);
        std::optional<std::size_t> slot;
        if (text) {
            if (const auto k = position_of(parameters.keyword_only, *text, [](const auto& p) { return p.name; })) {
                // With 3 positional parameters, the keyword-only parameter at index 1 lands in
                // slot 4.
                slot = positional_count + *k;
            } else if (const auto p = position_of(parameters.positional, *text, [](auto n) { return n; })) {
                if (*p < parameters.positional_only_count) {
                    // Collected instead of raised at once, so that one message names them all; an
                    // unexpected or repeated keyword later in the loop is still reported first.
                    positional_only_by_keyword.push_back(parameters.positional[*p]);
                    continue;
                }
                slot = *p;
            }
        }
        if (!slot) fail_unexpected_keyword(parameters, name);
        // The slot was filled by a positional value or an earlier keyword, as in f(1, a=2) where a
        // is the first parameter. text is present here, since a slot is only found through it.
        if (slots[*slot] != nullptr) fail_multiple_values(parameters, *text);
        slots[*slot] = value;
    }
    if (!positional_only_by_keyword.empty()) {
        fail_names(parameters, " got some positional-only arguments passed as keyword arguments: ",
                   positional_only_by_keyword);
    }

    // Slots below given are already filled, so the search starts there. With 3 required, 1 given
    // by position and the third by keyword, only the second is reported.
    if (given < parameters.required_positional_count) {
        std::vector<std::string_view> missing;
        for (std::size_t i = given; i < parameters.required_positional_count; ++i) {
            if (slots[i] == nullptr) missing.push_back(parameters.positional[i]);
        }
        if (!missing.empty()) fail_missing(parameters, "positional", missing);
    }
    std::vector<std::string_view> missing_keywords;
    for (std::size_t k = 0; k < parameters.keyword_only.size(); ++k) {
        // Optional parameters that were not given pass without error and keep their null slot.
        if (parameters.keyword_only[k].required && slots[positional_count + k] == nullptr) {
            missing_keywords.push_back(parameters.keyword_only[k].name);
        }
    }
    if (!missing_keywords.empty()) fail_missing(parameters, "keyword", missing_keywords);
}

}  // namespace facetry::python
