#include "failing_core.hpp"

#include <new>
#include <stdexcept>

#include "lib/internal_failure.hpp"

namespace facetry::testing {

void break_invariant(const std::string& message) { ensure(false, message.c_str()); }

void throw_non_text() { throw 42; }

void throw_standard_exception(const std::string& message) { throw std::runtime_error(message); }

void exhaust_memory() { throw std::bad_alloc(); }

std::uint64_t tick(const Interrupt& interrupt, std::uint64_t ticks) {
    std::uint64_t done = 0;
    for (; done < ticks; ++done) interrupt.tick();
    return done;
}

}  // namespace facetry::testing
