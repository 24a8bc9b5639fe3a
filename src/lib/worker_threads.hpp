// Independent blocks of one computation on worker threads (std::thread; no OpenMP runtime, so that
// every interpreter that loads the module can run it).
//
// work(block, interrupt) runs once for every block in 0..blocks-1, each on one thread, blocks handed
// out in ascending order as threads come free; the caller gathers what each block produced and
// applies it in block order, so the result never depends on the thread count. Workers run under a
// copy of the calling thread's tuning (with one thread, so nothing nests) and poll an Interrupt of
// their own, which reads an atomic stop flag; the calling thread only waits, runs the caller's
// interrupt check every few milliseconds and sets the flag when that check throws or a block fails.
// Every worker is joined before run_blocks returns or throws. It throws the caller's check's
// exception, or else the failure (std::bad_alloc, SizeLimitExceeded, ...) of the lowest failing
// block, unchanged. With one thread, or one block, the blocks run in order on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "lib/interrupt.hpp"

namespace facetry {

void run_blocks(std::size_t blocks, std::uint32_t threads, const Interrupt& interrupt,
                const std::function<void(std::size_t block, const Interrupt& interrupt)>& work);

// The threads a computation of `work` units takes (ThreadTuning): the thread's tuning's count, but
// one per work_per_thread units at most, and at least one.
std::uint32_t threads_for(std::uint64_t work);

}  // namespace facetry
