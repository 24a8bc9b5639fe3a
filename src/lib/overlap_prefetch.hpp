// A hint to load memory that a loop of the overlap engine reads a few steps later, where the
// addresses are known ahead but scattered (a no-op on compilers without the builtin).
#pragma once

namespace facetry {

inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

}  // namespace facetry
