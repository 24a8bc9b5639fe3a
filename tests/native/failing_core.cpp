/*
 * Forces one kind of failure per function, or drives a count check or an interrupt that may fail,
 * so that the handling of errors can be exercised.
 */
#include "failing_core.hpp"

#include <new>
#include <stdexcept>

#include "lib/internal_failure.hpp"
#include "lib/size_limit.hpp"

namespace facetry::testing {

void break_invariant(const std::string& message) { ensure(false, message.c_str()); }

void throw_non_text() { throw 42; }

void throw_standard_exception(const std::string& message) { throw std::runtime_error(message); }

void exhaust_memory() { throw std::bad_alloc(); }

std::uint32_t count_simplices(std::uint32_t count, std::uint32_t limit) {
    return checked_count(count, "simplices", limit);
}

std::uint64_t tick(const Interrupt& interrupt, std::uint64_t ticks) {
    std::uint64_t done = 0;
    // An exception from tick() leaves through this loop, so a returned count equals ticks.
    for (; done < ticks; ++done) interrupt.tick();
    return done;
}

}  // namespace facetry::testing
