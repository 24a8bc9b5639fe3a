#include "lib/worker_threads.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "lib/thread_failures.hpp"
#include "lib/tuning.hpp"

namespace facetry {

namespace {

struct Stopped {};  // a worker's block abandoned because another failed or the caller stopped

// The state the workers of one call share.
struct Crew {
    std::size_t blocks = 0;
    const std::function<void(std::size_t, const Interrupt&)>* work = nullptr;
    Tuning tuning;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = 0;                     // guarded by mutex
    std::vector<std::exception_ptr> failures;    // per block; each written by the one worker of its block

    void serve() {
        prepare_thread_for_failures();
        const TuningScope scope(tuning);
        const Interrupt interrupt([this] {
            if (stop.load(std::memory_order_relaxed)) throw Stopped{};
        });
        for (std::size_t block; !stop.load(std::memory_order_relaxed) && (block = next.fetch_add(1)) < blocks;) {
            try {
                (*work)(block, interrupt);
            } catch (const Stopped&) {
                break;
            } catch (...) {
                failures[block] = std::current_exception();
                stop.store(true, std::memory_order_relaxed);
            }
        }
        const std::lock_guard<std::mutex> lock(mutex);
        if (--running == 0) finished.notify_all();
    }
};

}  // namespace

std::uint32_t threads_for(std::uint64_t work) {
    const ThreadTuning& t = tuning().threads;
    const std::uint64_t most = t.work_per_thread == 0 ? t.count : std::max<std::uint64_t>(work / t.work_per_thread, 1);
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(most, 1, std::max<std::uint32_t>(t.count, 1)));
}

void run_blocks(std::size_t blocks, std::uint32_t threads, const Interrupt& interrupt,
                const std::function<void(std::size_t, const Interrupt&)>& work) {
    const std::size_t workers = std::min<std::size_t>(threads, blocks);
    if (workers <= 1) {
        for (std::size_t block = 0; block < blocks; ++block) work(block, interrupt);
        return;
    }
    Crew crew;
    crew.blocks = blocks;
    crew.work = &work;
    crew.tuning = tuning();
    crew.tuning.threads.count = 1;
    crew.failures.resize(blocks);
    std::vector<std::thread> pool;
    pool.reserve(workers);
    const auto join_all = [&] {
        crew.stop.store(true, std::memory_order_relaxed);
        for (std::thread& thread : pool) thread.join();
    };
    for (std::size_t w = 0; w < workers; ++w) {
        {
            const std::lock_guard<std::mutex> lock(crew.mutex);
            ++crew.running;
        }
        try {
            pool.emplace_back([&crew] { crew.serve(); });
        } catch (const std::system_error&) {  // no more threads: the ones started do the work
            const std::lock_guard<std::mutex> lock(crew.mutex);
            --crew.running;
            break;
        }
    }
    if (pool.empty()) {
        for (std::size_t block = 0; block < blocks; ++block) work(block, interrupt);
        return;
    }
    try {
        std::unique_lock<std::mutex> lock(crew.mutex);
        while (!crew.finished.wait_for(lock, std::chrono::milliseconds(5), [&] { return crew.running == 0; })) {
            lock.unlock();
            interrupt.check();
            lock.lock();
        }
    } catch (...) {
        join_all();
        throw;
    }
    for (std::thread& thread : pool) thread.join();
    for (const std::exception_ptr& failure : crew.failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace facetry
