// Ctrl-C while the engine computes with the interpreter lock released. Neither interpreter runs a
// Python signal handler before the lock is taken again, and PyPy not even then while native code runs;
// so, for the length of a call on the main thread whose SIGINT handler is Python's default one (the one
// that raises KeyboardInterrupt), a C handler takes SIGINT over and only notes it. The core's Interrupt
// reads the note, touching no Python object, and abandons the computation by throwing Interrupted, which
// reaches the caller as KeyboardInterrupt; a Ctrl-C noted after the last check raises it when the call
// ends. With a handler of the caller's own, or off the main thread, the signal stays the interpreter's.
#pragma once

#include <signal.h>

#include "lib/interrupt.hpp"

namespace facetry::engine {

struct Interrupted {};  // raised as KeyboardInterrupt (module.cpp)

// One per call, created with the interpreter lock held before it is released; it must not move, since
// its interrupt() refers to it.
class SigintWatch {
public:
    SigintWatch();
    ~SigintWatch();
    SigintWatch(const SigintWatch&) = delete;
    SigintWatch& operator=(const SigintWatch&) = delete;

    const Interrupt& interrupt() const { return interrupt_; }

    // Gives SIGINT back to the interpreter; throws Interrupted when one was noted.
    void finish();

private:
    void restore() noexcept;

    Interrupt interrupt_;
    bool installed_ = false;
    struct sigaction previous_ = {};
};

}  // namespace facetry::engine
