// The first C++ throw of a thread allocates the C++ runtime's per-thread exception state (dynamic
// thread-local storage of the libraries loaded with a module), and the C library aborts the process
// when that allocation fails. Throwing once per thread at call entry, before the call has used any
// memory, puts that state in place, so that a throw under memory exhaustion later finds it.
#pragma once

namespace facetry {

inline void prepare_thread_for_failures() noexcept {
    thread_local bool prepared = false;
    if (prepared) return;
    try {
        throw prepared;
    } catch (bool) {
        prepared = true;
    }
}

}  // namespace facetry
