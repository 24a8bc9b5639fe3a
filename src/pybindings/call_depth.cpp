#include "pybindings/call_depth.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pybindings/python_error.hpp"

namespace facetry::python {

namespace {

// What a call may still need below its entry: its own frames and the core's, and one level of the
// caller's Python code with the interpreter's frames beneath it, with room to spare under sanitizers.
// A quarter of the stack at most, so that a thread started with a small stack can call at all.
constexpr std::size_t kStackReserve = std::size_t{256} << 10;

// This thread's stack, from `base` up (the stacks grow downwards on every supported platform), and
// the lowest address at which a call may start. All 0 when the bounds cannot be read.
struct StackBounds {
    std::uintptr_t base = 0;
    std::uintptr_t lowest_call = 0;
};

StackBounds stack_bounds() noexcept {
    thread_local const StackBounds bounds = [] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return StackBounds{};
        void* base = nullptr;
        std::size_t size = 0;
        const bool known = pthread_attr_getstack(&attributes, &base, &size) == 0;
        pthread_attr_destroy(&attributes);
        if (!known) return StackBounds{};
        const auto low = reinterpret_cast<std::uintptr_t>(base);
        return StackBounds{low, low + std::min(kStackReserve, size / 4)};
    }();
    return bounds;
}

}  // namespace

CallDepth::CallDepth() {
    if (Py_EnterRecursiveCall(" in a facetry call") != 0) throw PythonError{};
    // The frame's own address, not a local's: under AddressSanitizer locals may live on a heap stack.
    // A frame outside the bounds means bounds that describe another stack (an emulator's, say): then
    // only the interpreter's count applies.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const StackBounds bounds = stack_bounds();
    if (here >= bounds.base && here < bounds.lowest_call) {
        Py_LeaveRecursiveCall();
        raise_error(PyExc_RecursionError,
                    "maximum recursion depth exceeded in a facetry call (the stack is nearly full)");
    }
}

}  // namespace facetry::python
