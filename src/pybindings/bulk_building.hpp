// The conditions under which a result of many objects is built. Nothing here changes an object or the
// order in which it is made; both concern how CPython's runtime spends its time while millions of small
// containers appear at once. PyPy has neither problem: these are empty there.
#pragma once

#include <cstddef>

#include "pybindings/py_ref.hpp"

namespace facetry::python {

// CPython's cyclic collector runs after every few hundred new containers, and its older generations
// rescan all that is alive, so building a million sets spent most of its time (2.6x overall) in
// collections of a result that cannot hold a cycle: lists and tuples of sets, ints and floats.
class CollectorPause {
public:
#if !defined(PYPY_VERSION)
    CollectorPause() noexcept;
    ~CollectorPause();
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;

private:
    bool was_enabled_ = false;
#endif
};

// Before 3.10 the collector has no switch in the C API, only the gc module's functions, and a call
// must not run the import system (Python code) to reach them: importing facetry imports gc, and a
// call takes it from sys.modules. Does nothing on later versions and on PyPy. Throws PythonError.
void prepare_collector_pause();

// The object allocator takes fresh memory from the system an arena at a time (1 MiB from 3.10, 256 kB
// before) and the kernel maps each of its pages at the first write: on a result of 2 GB that is half a
// million page faults, a third of the time spent building it. While one of these lives, each new arena
// has all its pages mapped in one system call as it arrives; arenas are filled one after the other, so
// of a large result only the last one is mapped ahead of need. The arena allocator is one setting of
// the process: it is swapped only when this interpreter is the only one (and so no other thread can
// allocate while this one holds the interpreter lock), and given back as it was.
class PrefaultedArenas {
public:
    // `object_count`: the objects about to be built; below a few arenas' worth nothing is swapped.
    explicit PrefaultedArenas(std::size_t object_count) noexcept;
    ~PrefaultedArenas();
    PrefaultedArenas(const PrefaultedArenas&) = delete;
    PrefaultedArenas& operator=(const PrefaultedArenas&) = delete;

private:
#if !defined(PYPY_VERSION)
    static void* allocate(void* self, std::size_t size);
    static void release(void* self, void* arena, std::size_t size);

    PyObjectArenaAllocator previous_{};
    bool swapped_ = false;
#endif
};

// Both, for the length of one result's building.
struct BulkBuilding {
    explicit BulkBuilding(std::size_t object_count) noexcept : arenas(object_count) {}

    [[no_unique_address]] CollectorPause pause;
    PrefaultedArenas arenas;
};

}  // namespace facetry::python
