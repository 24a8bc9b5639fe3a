// Python modules the engine calls into, each imported once per process.
#pragma once

#include <nanobind/nanobind.h>

namespace facetry::engine {

// An import per call costs more than a short call, and on PyPy it creates module locks whose weakref
// callbacks run at some later collection, where a Ctrl-C that lands is printed and dropped. So each
// call site keeps its module in a static slot, filled on first use with the interpreter lock held;
// the reference is kept for the life of the process (releasing it at exit would run after the
// interpreter has gone). Two threads racing on an empty slot import twice, which is harmless.
inline nanobind::handle imported_once(nanobind::handle& slot, const char* name) {
    if (!slot) slot = nanobind::module_::import_(name).release();
    return slot;
}

}  // namespace facetry::engine
