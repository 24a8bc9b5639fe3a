#include "pybindings/bulk_building.hpp"

#if !defined(PYPY_VERSION)
#include <sys/mman.h>
#endif

#include "pybindings/python_error.hpp"

namespace facetry::python {

#if !defined(PYPY_VERSION) && PY_VERSION_HEX >= 0x030A0000

CollectorPause::CollectorPause() noexcept : was_enabled_(PyGC_Disable() != 0) {}
CollectorPause::~CollectorPause() {
    if (was_enabled_) PyGC_Enable();
}

void prepare_collector_pause() {}

#elif !defined(PYPY_VERSION)

namespace {

// The built-in function `name` of the gc module in sys.modules, called: its result, or none when any
// of it is not as the interpreter made it (so that no Python code can run) or the call fails. A pending
// error is kept aside, since the pause also ends while a failure is on its way out.
Ref call_collector(const char* name) {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    Ref returned;
    PyObject* modules = PySys_GetObject("modules");  // borrowed, like the lookups below
    PyObject* gc = modules != nullptr && PyDict_CheckExact(modules) ? PyDict_GetItemString(modules, "gc") : nullptr;
    if (gc != nullptr && PyModule_CheckExact(gc)) {
        PyObject* function = PyDict_GetItemString(PyModule_GetDict(gc), name);
        if (function != nullptr && PyCFunction_Check(function)) returned = Ref::steal(PyObject_CallNoArgs(function));
    }
    PyErr_Clear();  // the pause only saves time: its own failure is dropped
    PyErr_Restore(type, value, traceback);
    return returned;
}

}  // namespace

CollectorPause::CollectorPause() noexcept {
    if (call_collector("isenabled").get() == Py_True) was_enabled_ = static_cast<bool>(call_collector("disable"));
}

CollectorPause::~CollectorPause() {
    if (was_enabled_) (void)call_collector("enable");
}

void prepare_collector_pause() { (void)checked(PyImport_ImportModule("gc")); }

#else

void prepare_collector_pause() {}

#endif

#if defined(PYPY_VERSION)

PrefaultedArenas::PrefaultedArenas(std::size_t) noexcept {}
PrefaultedArenas::~PrefaultedArenas() = default;

#else

namespace {

// A set takes at least 200 bytes, so this many objects fill a few arenas; a smaller result touches
// too few pages for the swap to matter, and mapping a whole arena ahead for it could cost more than
// it saves.
constexpr std::size_t kPrefaultFrom = 16384;

bool only_interpreter() {
    PyInterpreterState* first = PyInterpreterState_Head();
    return first != nullptr && PyInterpreterState_Next(first) == nullptr;
}

// Without the call (an older kernel, a system without it, or a free-threaded build, whose allocator
// has no arenas and no lock that keeps other threads out) every arena is left to fault page by page.
constexpr bool kCanPrefault =
#if defined(MADV_POPULATE_WRITE) && !defined(Py_GIL_DISABLED)
    true;
#else
    false;
#endif

}  // namespace

PrefaultedArenas::PrefaultedArenas(std::size_t object_count) noexcept {
    if (!kCanPrefault || object_count < kPrefaultFrom || !only_interpreter()) return;
    PyObject_GetArenaAllocator(&previous_);
    PyObjectArenaAllocator prefaulting{this, &allocate, &release};
    PyObject_SetArenaAllocator(&prefaulting);
    swapped_ = true;
}

PrefaultedArenas::~PrefaultedArenas() {
    if (swapped_) PyObject_SetArenaAllocator(&previous_);
}

// The arena comes from the allocator that was in place, and goes back to it: an arena made here and
// released after the swap is undone, or the reverse, meets the allocator that made it.
void* PrefaultedArenas::allocate(void* self, std::size_t size) {
    const PyObjectArenaAllocator& previous = static_cast<PrefaultedArenas*>(self)->previous_;
    void* arena = previous.alloc(previous.ctx, size);
#if defined(MADV_POPULATE_WRITE)
    // A refusal (a kernel before 5.14, an arena not aligned to a page) leaves the pages to fault one
    // at a time, as without the swap.
    if (arena != nullptr) (void)madvise(arena, size, MADV_POPULATE_WRITE);
#endif
    return arena;
}

void PrefaultedArenas::release(void* self, void* arena, std::size_t size) {
    const PyObjectArenaAllocator& previous = static_cast<PrefaultedArenas*>(self)->previous_;
    previous.free(previous.ctx, arena, size);
}

#endif

}  // namespace facetry::python
