#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

#include "lib/size_limit.hpp"
#include "lib/tuning.hpp"
#include "lib/worker_threads.hpp"

namespace facetry {
namespace {

TEST(RunBlocks, EveryBlockOnceUnderTheCallersTuning) {
    for (const std::uint32_t threads : {1u, 2u, 8u}) {
        Tuning tuning;
        tuning.overlap.pairs_per_incidence = 12345;
        tuning.threads.count = threads;
        const TuningScope scope(tuning);
        std::vector<std::atomic<int>> runs(100);
        std::atomic<bool> seen_by_all{true};
        run_blocks(runs.size(), threads, {}, [&](std::size_t b, const Interrupt&) {
            ++runs[b];
            // The workers' tuning is the caller's, with one thread, so that no stage nests.
            const Tuning& seen = facetry::tuning();
            if (seen.overlap.pairs_per_incidence != 12345 || (threads > 1 && seen.threads.count != 1)) seen_by_all = false;
        });
        for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 1) << threads << " threads";
        EXPECT_TRUE(seen_by_all.load()) << threads << " threads";
    }
}

TEST(RunBlocks, AWorkersFailureReachesTheCallerUnchanged) {
    const auto fail_at = [](std::size_t failing, auto failure) {
        return [=](std::size_t b, const Interrupt& interrupt) {
            if (b == failing) throw failure;
            for (int i = 0; i < 1000000; ++i) interrupt.tick();  // stops once the failure is noted
        };
    };
    for (const std::uint32_t threads : {1u, 2u, 8u}) {
        EXPECT_THROW(run_blocks(64, threads, {}, fail_at(5, std::bad_alloc())), std::bad_alloc);
        try {
            run_blocks(64, threads, {}, fail_at(40, SizeLimitExceeded("too many cliques")));
            ADD_FAILURE() << "no failure";
        } catch (const SizeLimitExceeded& error) {
            EXPECT_STREQ(error.what(), "too many cliques");
        }
    }
}

TEST(RunBlocks, TheCallersCheckStopsAndJoinsTheWorkers) {
    // The workers spin until told to stop; only the caller's check, polled while it waits, ends them.
    std::atomic<int> running{0};
    std::atomic<int> started{0};
    const Interrupt interrupt([&] {
        if (started.load() > 0) throw std::runtime_error("stop");
    });
    EXPECT_THROW(run_blocks(8, 4, interrupt, [&](std::size_t, const Interrupt& worker) {
        ++running;
        ++started;
        struct Leave {
            std::atomic<int>& running;
            ~Leave() { --running; }
        } leave{running};
        for (;;) worker.tick();
    }), std::runtime_error);
    EXPECT_EQ(running.load(), 0);  // joined before the exception left
    EXPECT_GE(started.load(), 1);
}

TEST(RunBlocks, ThreadsFollowTheWork) {
    Tuning tuning;
    tuning.threads = {8, 100};
    const TuningScope scope(tuning);
    EXPECT_EQ(threads_for(0), 1u);
    EXPECT_EQ(threads_for(250), 2u);
    EXPECT_EQ(threads_for(1000000), 8u);
    tuning.threads = {0, 0};
    const TuningScope none(tuning);
    EXPECT_EQ(threads_for(1000000), 1u);
}

}  // namespace
}  // namespace facetry
