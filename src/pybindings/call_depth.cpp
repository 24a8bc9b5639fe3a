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

// The lowest address at which a call may start on this thread (the stacks grow downwards on every
// supported platform), or 0 when the thread's stack bounds cannot be read.
std::uintptr_t lowest_call_address() noexcept {
    thread_local const std::uintptr_t lowest = [] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::uintptr_t{0};
        void* base = nullptr;
        std::size_t size = 0;
        const bool known = pthread_attr_getstack(&attributes, &base, &size) == 0;
        pthread_attr_destroy(&attributes);
        return known ? reinterpret_cast<std::uintptr_t>(base) + std::min(kStackReserve, size / 4) : 0;
    }();
    return lowest;
}

}  // namespace

CallDepth::CallDepth() {
    if (Py_EnterRecursiveCall(" in a facetry call") != 0) throw PythonError{};
    // The frame's own address, not a local's: under AddressSanitizer locals may live on a heap stack.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here < lowest_call_address()) {
        Py_LeaveRecursiveCall();
        raise_error(PyExc_RecursionError, "maximum recursion depth exceeded in a facetry call (the stack is nearly full)");
    }
}

}  // namespace facetry::python
