#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "lib/tuning.hpp"

namespace facetry {
namespace {

TEST(ParseTuning, SettingsApplyInOrderToTheDefaults) {
    EXPECT_EQ(parse_tuning("").graph.cliques_per_incidence, Tuning{}.graph.cliques_per_incidence);
    const Tuning t = parse_tuning("overlap.route=bit_counts,overlap.wide_words=0,extreme=low,"
                                  "graph.route=all_cliques,overlap.kernels=1,numbering.label_table_spread=9");
    EXPECT_EQ(t.overlap.route, OverlapRoute::bit_counts);  // kept by the extreme that follows
    EXPECT_EQ(t.overlap.wide_words, false);
    EXPECT_EQ(t.graph.route, GraphRoute::all_cliques);
    EXPECT_EQ(t.overlap.kernels, true);
    EXPECT_FALSE(t.overlap.containers.has_value());
    EXPECT_EQ(t.numbering.label_table_spread, 9u);
    EXPECT_EQ(t.graph.cliques_per_incidence, 0u);
    EXPECT_EQ(parse_tuning("extreme=high").cliques.listed_candidates, extreme_tuning(true).cliques.listed_candidates);
    // The thread count is no threshold: an extreme moves the work per thread and keeps the count.
    const Tuning threads = parse_tuning("threads.count=8,extreme=low");
    EXPECT_EQ(threads.threads.count, 8u);
    EXPECT_EQ(threads.threads.work_per_thread, 0u);
}

TEST(ParseTuning, RejectsWhatItCannotRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"graph.route", "no value"},
        {"graph.route=walk", "graph.route cannot be walk"},
        {"overlap.kernels=yes", "overlap.kernels cannot be yes"},
        {"extreme=middle", "extreme cannot be middle"},
        {"graph.bound=3", "no setting graph.bound"},
        {"numbering.label_table_spread=-1", "takes an unsigned number"},
        {"numbering.label_table_spread=", "takes an unsigned number"},
        {"overlap.direct_scatter_vertices=4294967296", "out of range"},
    };
    for (const auto& [settings, message] : cases) {
        try {
            parse_tuning(settings);
            ADD_FAILURE() << settings << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << settings << ": " << error.what();
        }
    }
}

TEST(TuningScope, RestoresTheOuterTuningAndLogsOnlyWhileOpen) {
    PlanLog log;
    {
        Tuning outer;
        outer.graph.counted_cliques = 5;
        const TuningScope first(outer, &log);
        {
            const TuningScope second(extreme_tuning(true));
            EXPECT_EQ(tuning().graph.counted_cliques, extreme_tuning(true).graph.counted_cliques);
            log_plan(GraphPlan{});  // the inner scope keeps no log
        }
        EXPECT_EQ(tuning().graph.counted_cliques, 5u);
        log_plan(OverlapPlan{});
    }
    EXPECT_EQ(tuning().graph.counted_cliques, Tuning{}.graph.counted_cliques);
    EXPECT_TRUE(log.graph.empty());
    ASSERT_EQ(log.overlap.size(), 1u);
    EXPECT_EQ(describe(log), "overlap: route=top_down\n");
}

}  // namespace
}  // namespace facetry
