#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

#include "lib/scratch_pool.hpp"
#include "lib/size_limit.hpp"
#include "lib/tuning.hpp"
#include "lib/work_blocks.hpp"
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

// Blocks of consecutive items covering them all, about equal in work where the work allows threads;
// on one thread a single block, and the estimate is never taken.
TEST(WorkBlocks, ConsecutiveBlocksOfEqualWorkOrOneBlockOnOneThread) {
    const auto work = [](std::uint32_t i) { return std::uint64_t{i % 10 == 0 ? 100u : 1u}; };
    Tuning tuning;
    tuning.threads = {1, 0};
    {
        const TuningScope scope(tuning);
        const WorkBlocks one = work_blocks(1000, [](std::uint32_t) -> std::uint64_t { ADD_FAILURE(); return 1; });
        EXPECT_EQ(one.starts, (std::vector<std::uint32_t>{0, 1000}));
        EXPECT_EQ(one.threads, 1u);
    }
    tuning.threads = {4, 1000};  // 10,900 units: 10 threads' worth, 4 allowed
    {
        const TuningScope scope(tuning);
        const WorkBlocks blocks = work_blocks(1000, work);
        EXPECT_EQ(blocks.threads, 4u);
        ASSERT_EQ(blocks.starts.front(), 0u);
        ASSERT_EQ(blocks.starts.back(), 1000u);
        EXPECT_GE(blocks.count(), 40u);
        for (std::size_t b = 0; b < blocks.count(); ++b) {
            ASSERT_LT(blocks.starts[b], blocks.starts[b + 1]);
            std::uint64_t in_block = 0;
            for (std::uint32_t i = blocks.starts[b]; i < blocks.starts[b + 1]; ++i) in_block += work(i);
            if (b + 1 < blocks.count()) {
                EXPECT_LE(in_block, 10900u / 64 + 100);  // the share of a block, passed by one item at most
            }
        }
    }
    tuning.threads = {4, 100000};  // too little work for a second thread
    const TuningScope scope(tuning);
    EXPECT_EQ(work_blocks(1000, work).count(), 1u);
}

// At most as many scratch states as blocks hold one at once, each reused once given back.
TEST(ScratchPool, MadeOnlyWhenNoneIsFree) {
    int made = 0;
    ScratchPool<std::vector<int>> pool([&] {
        ++made;
        return std::vector<int>(3, made);
    });
    {
        const auto first = pool.take();
        const auto second = pool.take();
        EXPECT_NE(&*first, &*second);
    }
    for (int round = 0; round < 5; ++round) {
        const auto again = pool.take();
        EXPECT_EQ(again->size(), 3u);
    }
    EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace facetry
