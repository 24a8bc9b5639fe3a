// facetry_testing: the binding runtime of facetry, with functions that fail on purpose so that every
// failure path is exercised through the real call boundary. Built for the tests only, never installed.
// It also carries facetry's three functions, so that Python code can raise this runtime's own
// InternalFailure into a real conversion.
#include <array>
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

#include "failing_core.hpp"
#include "lib/tuning.hpp"
#include "pybindings/argument_matching.hpp"
#include "pybindings/call_boundary.hpp"
#include "pybindings/conversions.hpp"
#include "pybindings/functions.hpp"
#include "pybindings/internal_failure_type.hpp"
#include "pybindings/module_functions.hpp"
#include "pybindings/results.hpp"
#include "pybindings/signal_check.hpp"

namespace facetry::testing {

namespace {

using python::checked;
using python::guarded_call;
using python::ParameterDescription;
using python::PythonError;
using python::Ref;

// Slots start out null, and match_probe relies on a null slot to recognise an optional parameter
// that was not given. N has to be the number of parameters described, since these slots are all
// that match_arguments gets to fill. The pointers are passed on as they come, and no caller here
// releases them.
template <std::size_t N>
std::array<PyObject*, N> match(const ParameterDescription& parameters, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
    std::array<PyObject*, N> slots{};
    python::match_arguments(parameters, args, nargs, kwnames, slots);
    return slots;
}

constexpr std::string_view kMessage[] = {"message"};
constexpr std::string_view kCallable[] = {"callable"};
constexpr std::string_view kTicks[] = {"ticks"};
constexpr std::string_view kError[] = {"error"};
constexpr std::string_view kCountLimit[] = {"count", "limit"};
constexpr std::string_view kVectorcall[] = {"callable", "args", "kwnames"};
constexpr std::string_view kKindSeconds[] = {"kind", "seconds"};
constexpr std::string_view kWithTuning[] = {"settings", "callable", "args"};

constexpr ParameterDescription describe(std::string_view name, std::span<const std::string_view> parameters) {
    return {name, parameters};
}

// Copies the UTF-8 buffer, which belongs to the str object, into a string of its own. The explicit
// size keeps embedded NUL characters. For anything but a str the call returns null with TypeError
// set, and PythonError signals that pending error.
std::string text_of(PyObject* object) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size);
    if (utf8 == nullptr) throw PythonError{};
    return std::string(utf8, static_cast<std::size_t>(size));
}

PyObject* break_invariant(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&]() -> Ref {
        const auto [message] = match<1>(describe("break_invariant", kMessage), args, nargs, kwnames);
        // The testing:: prefix picks the core routine; the bare name would find this wrapper. As
        // that routine is not declared [[noreturn]], the lambda still has to return something.
        testing::break_invariant(text_of(message));
        return Ref::borrow(Py_None);
    });
}

PyObject* throw_non_text(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // The lambda needs its explicit return type: without a return statement it would be deduced as
    // void.
    return guarded_call([&]() -> Ref {
        match<0>(describe("throw_non_text", {}), args, nargs, kwnames);
        testing::throw_non_text();
    });
}

PyObject* throw_standard_exception(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&]() -> Ref {
        const auto [message] = match<1>(describe("throw_standard_exception", kMessage), args, nargs, kwnames);
        testing::throw_standard_exception(text_of(message));
    });
}

PyObject* exhaust_memory(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&]() -> Ref {
        match<0>(describe("exhaust_memory", {}), args, nargs, kwnames);
        testing::exhaust_memory();
    });
}

// Calls callable(); an exception it raises is fetched back like any failed C API call.
PyObject* call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&] {
        const auto [callable] = match<1>(describe("call", kCallable), args, nargs, kwnames);
        // A null argument tuple means a call without arguments. The call returns a new reference,
        // or null with the exception set.
        return checked(PyObject_CallObject(callable, nullptr));
    });
}

// A C API failure that forgot to set an error.
PyObject* fail_without_error(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&]() -> Ref {
        match<0>(describe("fail_without_error", {}), args, nargs, kwnames);
        // Unlike the other throws of PythonError here, no failed call has set the error indicator
        // before this one.
        throw PythonError{};
    });
}

// The interpreter failing to create a result object with an error of type `error`.
PyObject* fail_creating_object(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&] {
        const auto [error] = match<1>(describe("fail_creating_object", kError), args, nargs, kwnames);
        // The error is set first and null passed on second, the state in which a failing C API
        // constructor leaves its caller.
        PyErr_SetString(error, "the interpreter could not create an object");
        return python::created(nullptr);
    });
}

// A core routine checking a count of simplices against a ceiling, as it does against 32 bits.
PyObject* count_simplices(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&] {
        const auto [count, limit] = match<2>(describe("count_simplices", kCountLimit), args, nargs, kwnames);
        return python::int_from_unsigned(testing::count_simplices(python::to_vertex(count), python::to_vertex(limit)));
    });
}

PyObject* internal_failure_type(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&] {
        match<0>(describe("internal_failure_type", {}), args, nargs, kwnames);
        PyObject* type = python::internal_failure_type();
        if (type == nullptr) throw PythonError{};
        return Ref::borrow(type);
    });
}

// Ticks the signal check handed to the core up to `ticks` times; returns the count that ran.
PyObject* tick(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&] {
        const auto [ticks] = match<1>(describe("tick", kTicks), args, nargs, kwnames);
        const unsigned long long limit = PyLong_AsUnsignedLongLong(ticks);
        // The conversion reports failure by its largest value, which 2^64 - 1 also yields
        // legitimately, so only the error indicator tells them apart. A negative number ends here
        // as well.
        if (PyErr_Occurred() != nullptr) throw PythonError{};
        // The interrupt comes from this watch, so the watch is a named local that outlives the
        // ticking.
        const python::SignalWatch watch;
        return python::int_from_unsigned(testing::tick(watch.interrupt(), limit));
    });
}

// build_results(kind, seconds): builds the Python result of one of the three functions ("simplices",
// "graph" or "persistence") from a native result of 2^14 values again and again, dropping each at
// once, until `seconds` have passed; returns the rounds built. The native result is made anew each
// round, as the builders consume it.
PyObject* build_results(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&] {
        const auto [kind_object, seconds_object] = match<2>(describe("build_results", kKindSeconds), args, nargs, kwnames);
        const std::string kind = text_of(kind_object);
        const double seconds = python::to_double(seconds_object);
        if (kind != "simplices" && kind != "graph" && kind != "persistence") {
            python::raise_error(PyExc_ValueError, "kind must be simplices, graph or persistence");
        }
        constexpr std::uint32_t kComponents = 1024, kSize = 16;
        const std::vector<Vertex> vertices = [] {
            std::vector<Vertex> all(kSize);
            for (std::uint32_t v = 0; v < kSize; ++v) all[v] = v;
            return all;
        }();
        const python::SignalWatch watch;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        unsigned long long done = 0;
        for (; std::chrono::steady_clock::now() < end; ++done) {
            if (kind == "persistence") {
                python::PersistenceRecordsBuilder records(kComponents, watch.interrupt());
                records.begin(vertices);
                for (std::uint32_t c = 0; c < kComponents; ++c) records.take({0, vertices, 0.0, 1.0});
                (void)std::move(records).result();
            } else {
                std::vector<FlatComponents<std::uint32_t>> levels(1);
                for (std::uint32_t c = 0; c < kComponents; ++c) levels[0].add(vertices);
                if (kind == "simplices") {
                    python::from_simplex_hierarchy(std::move(levels), kSize, watch.interrupt());
                } else {
                    python::from_vertex_levels(std::move(levels), vertices, watch.interrupt());
                }
            }
        }
        return python::int_from_unsigned(done);
    });
}

// match(a, b, c): the matched arguments as {name: value}.
constexpr std::string_view kProbeNames[] = {"a", "b", "c"};
constexpr ParameterDescription kProbeParameters{"match", kProbeNames};

PyObject* match_probe(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&] {
        const auto slots = match<3>(kProbeParameters, args, nargs, kwnames);
        Ref matched = checked(PyDict_New());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (slots[i] == nullptr) continue;
            python::checked_status(PyDict_SetItemString(matched.get(), kProbeNames[i].data(), slots[i]));
        }
        return matched;
    });
}

// vectorcall(callable, args, kwnames): calls with the keyword names exactly as given, which need not be
// str objects, unlike those Python's own call syntax produces.
PyObject* vectorcall(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&] {
        const auto [callable, arguments, names] = match<3>(describe("vectorcall", kVectorcall), args, nargs, kwnames);
        // The macros below read tuple fields without a check, so both types are settled first.
        if (!PyTuple_Check(arguments) || !(names == Py_None || PyTuple_Check(names))) {
            python::raise_error(PyExc_TypeError, "vectorcall(callable, tuple, tuple | None)");
        }
        PyObject* keyword_names = names == Py_None ? nullptr : names;
        const Py_ssize_t keyword_count = keyword_names == nullptr ? 0 : PyTuple_GET_SIZE(keyword_names);
        // The arguments tuple holds the positional values first and then one value per keyword
        // name: three values with one name make 2 positional ones. A negative result has to be
        // refused, as the cast to size_t would make it huge.
        const Py_ssize_t positional = PyTuple_GET_SIZE(arguments) - keyword_count;
        if (positional < 0) python::raise_error(PyExc_ValueError, "more keyword names than arguments");
        // The count is passed without PY_VECTORCALL_ARGUMENTS_OFFSET, so the callee may not write
        // to the slot in front of the arguments, which here belongs to the tuple.
        return checked(PyObject_Vectorcall(callable, PySequence_Fast_ITEMS(arguments),
                                           static_cast<std::size_t>(positional), keyword_names));
    });
}

constexpr int kFlags = METH_FASTCALL | METH_KEYWORDS;

// callable(*args) under the tuning that `settings` give (parse_tuning), with the plans the core took:
// (result, plans), one line per plan. The module's own entries share this module's core, so that
// with_tuning(s, py_find_hierarchical_q_components_within_graph, (edges, None)) runs them tuned.
PyObject* with_tuning(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return guarded_call([&] {
        const auto [settings, callable, arguments] = match<3>(describe("with_tuning", kWithTuning), args, nargs, kwnames);
        if (!PyTuple_Check(arguments)) python::raise_error(PyExc_TypeError, "with_tuning(str, callable, tuple)");
        Tuning tuning;
        try {
            tuning = parse_tuning(text_of(settings));
        } catch (const std::invalid_argument& error) {
            python::raise_error(PyExc_ValueError, error.what());
        }
        PlanLog log;
        Ref result;
        {
            const TuningScope scope(tuning, &log);
            result = checked(PyObject_CallObject(callable, arguments));
        }
        const std::string plans = describe(log);
        Ref text = checked(PyUnicode_FromStringAndSize(plans.data(), static_cast<Py_ssize_t>(plans.size())));
        return checked(PyTuple_Pack(2, result.get(), text.get()));
    });
}

std::array<PyMethodDef, 14> functions{{
    {"break_invariant", python::as_method(break_invariant), kFlags, "break_invariant(message)\n--\n\n"},
    {"throw_non_text", python::as_method(throw_non_text), kFlags, "throw_non_text()\n--\n\n"},
    {"throw_standard_exception", python::as_method(throw_standard_exception), kFlags, "throw_standard_exception(message)\n--\n\n"},
    {"exhaust_memory", python::as_method(exhaust_memory), kFlags, "exhaust_memory()\n--\n\n"},
    {"call", python::as_method(call), kFlags, "call(callable)\n--\n\n"},
    {"fail_without_error", python::as_method(fail_without_error), kFlags, "fail_without_error()\n--\n\n"},
    {"fail_creating_object", python::as_method(fail_creating_object), kFlags, "fail_creating_object(error)\n--\n\n"},
    {"count_simplices", python::as_method(count_simplices), kFlags, "count_simplices(count, limit)\n--\n\n"},
    {"internal_failure_type", python::as_method(internal_failure_type), kFlags, "internal_failure_type()\n--\n\n"},
    {"tick", python::as_method(tick), kFlags, "tick(ticks)\n--\n\n"},
    {"build_results", python::as_method(build_results), kFlags, "build_results(kind, rounds)\n--\n\n"},
    {"match", python::as_method(match_probe), kFlags, "match(a, b, c)\n--\n\n"},
    {"vectorcall", python::as_method(vectorcall), kFlags, "vectorcall(callable, args, kwnames)\n--\n\n"},
    {"with_tuning", python::as_method(with_tuning), kFlags, "with_tuning(settings, callable, args)\n--\n\n"},
}};

// Size 0 means no per-module state. The method table stays null, as the init function adds the
// functions itself.
PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "facetry_testing", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

}  // namespace facetry::testing

// Default visibility keeps the init function findable by the importer even where the build hides
// symbols.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_facetry_testing(void);

PyMODINIT_FUNC PyInit_facetry_testing(void) {
    using namespace facetry;
    // A failure while the module is set up leaves through the same boundary as one in a call, so
    // no C++ exception reaches the importer.
    return python::guarded_call([] {
        python::Ref module = python::checked(PyModule_Create2(&testing::module_definition, 1013));
        for (PyMethodDef& definition : python::function_table()) python::add_function(module.get(), definition);
        for (PyMethodDef& definition : testing::functions) python::add_function(module.get(), definition);
        return module;
    });
}
