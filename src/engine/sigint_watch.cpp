#include "engine/sigint_watch.hpp"

#include <nanobind/nanobind.h>

#include <atomic>

#include "engine/imported_once.hpp"

namespace facetry::engine {

namespace nb = nanobind;

namespace {

// Set by the handler, on whichever thread the signal lands; read and cleared by the watching call.
std::atomic<int> sigint_noted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch a lock-free atomic");

extern "C" void note_sigint(int) { sigint_noted.store(1, std::memory_order_relaxed); }

bool default_handler_on_main_thread() {
    static nb::handle threading_slot, signal_slot;
    const nb::handle threading = imported_once(threading_slot, "threading");
    if (!threading.attr("current_thread")().is(threading.attr("main_thread")())) return false;
    const nb::handle signal_module = imported_once(signal_slot, "signal");
    return signal_module.attr("getsignal")(SIGINT).is(signal_module.attr("default_int_handler"));
}

}  // namespace

SigintWatch::SigintWatch() : interrupt_([this] {
    if (installed_ && sigint_noted.exchange(0, std::memory_order_relaxed) != 0) throw Interrupted{};
}) {
    if (!default_handler_on_main_thread()) return;
    struct sigaction noting = {};
    noting.sa_handler = note_sigint;
    noting.sa_flags = SA_RESTART;
    sigemptyset(&noting.sa_mask);
    sigint_noted.store(0, std::memory_order_relaxed);
    installed_ = sigaction(SIGINT, &noting, &previous_) == 0;
}

SigintWatch::~SigintWatch() { restore(); }

void SigintWatch::restore() noexcept {
    if (installed_) sigaction(SIGINT, &previous_, nullptr);
}

void SigintWatch::finish() {
    restore();
    const bool noted = installed_ && sigint_noted.exchange(0, std::memory_order_relaxed) != 0;
    installed_ = false;
    if (noted) throw Interrupted{};
}

}  // namespace facetry::engine
