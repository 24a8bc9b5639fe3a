// Marks a loop-heavy function to be compiled twice on x86-64, for AVX2 and for the baseline
// instruction set, the loader picking the one the processor runs (GCC's function multi-versioning,
// on glibc). The loops stay plain C++ that the compiler vectorises; elsewhere this is empty.
#pragma once

#include <cstddef>  // defines __GLIBC__ where it applies

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__GLIBC__) && !defined(FACETRY_NO_CLONES)
#define FACETRY_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FACETRY_VECTOR_CLONES
#endif
