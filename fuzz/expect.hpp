// A mismatch with the reference prints what differs and aborts, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace facetry::fuzz {

[[noreturn]] inline void mismatch(const char* what) {
    std::fprintf(stderr, "MISMATCH: %s\n", what);
    std::abort();
}

inline void expect(bool holds, const char* what) {
    if (!holds) mismatch(what);
}

}  // namespace facetry::fuzz
