// Stand-ins for core routines that fail: plain C++, no Python, like the real core.
#pragma once

#include <cstdint>
#include <string>

#include "lib/interrupt.hpp"

namespace facetry::testing {

void break_invariant(const std::string& message);  // an ensure() that does not hold
[[noreturn]] void throw_non_text();                // a payload that is neither text nor std::exception
[[noreturn]] void throw_standard_exception(const std::string& message);
[[noreturn]] void exhaust_memory();

// `count` checked as a count of simplices against `limit`, as the core checks its 32-bit counts
// (SizeLimitExceeded beyond).
std::uint32_t count_simplices(std::uint32_t count, std::uint32_t limit);

// Ticks `interrupt` up to `ticks` times and returns how many ticks ran.
std::uint64_t tick(const Interrupt& interrupt, std::uint64_t ticks);

}  // namespace facetry::testing
