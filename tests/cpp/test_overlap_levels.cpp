#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "brute_force.hpp"
#include "lib/ids.hpp"
#include "lib/overlap_levels.hpp"
#include "lib/overlap_postings.hpp"
#include "lib/set_family.hpp"
#include "tunings.hpp"

namespace facetry {
namespace {

using Partition = std::vector<std::vector<std::uint32_t>>;  // classes of input indices, sorted

// `count` distinct sets, each drawn by draw(), in random order.
template <class Draw>
std::vector<std::vector<std::uint32_t>> distinct_sets(std::mt19937& rng, std::size_t count, Draw draw) {
    std::set<std::vector<std::uint32_t>> distinct;
    while (distinct.size() < count) {
        const std::set<std::uint32_t> members = draw();
        distinct.insert({members.begin(), members.end()});
    }
    std::vector<std::vector<std::uint32_t>> sets(distinct.begin(), distinct.end());
    std::shuffle(sets.begin(), sets.end(), rng);
    return sets;
}

// The family of `count` distinct sets of 1..largest vertices below `universe`, in their sorted order;
// a vertex v / (1 + r % spread) makes the small vertices frequent.
SetFamily skewed_distinct_family(unsigned seed, std::uint32_t universe, std::size_t largest, std::size_t count,
                                 std::uint32_t spread) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> vertex(0, universe - 1);
    std::uniform_int_distribution<std::size_t> size(1, largest);
    std::set<std::vector<std::uint32_t>> distinct;
    while (distinct.size() < count) {
        std::set<std::uint32_t> members;
        const std::size_t k = size(rng);
        while (members.size() < k) members.insert(vertex(rng) / (1 + vertex(rng) % spread));
        distinct.insert({members.begin(), members.end()});
    }
    std::vector<std::uint32_t> offsets{0}, labels;
    for (const auto& set : distinct) {
        labels.insert(labels.end(), set.begin(), set.end());
        offsets.push_back(static_cast<std::uint32_t>(labels.size()));
    }
    return make_set_family(offsets, labels);
}

// Random distinct sets drawn from a few overlapping pools, so that overlaps of every size occur.
std::vector<std::vector<std::uint32_t>> random_family(std::mt19937& rng, int round) {
    const std::uint32_t universe = 6 + static_cast<std::uint32_t>(round % 20);
    std::uniform_int_distribution<std::uint32_t> vertex(0, universe - 1);
    std::uniform_int_distribution<std::size_t> size(1, static_cast<std::size_t>(3 + round % 9));
    return distinct_sets(rng, static_cast<std::size_t>(1 + round % 40), [&] {
        std::set<std::uint32_t> members;
        const std::size_t k = size(rng);
        while (members.size() < std::min<std::size_t>(k, universe)) members.insert(vertex(rng) * 7 + 100);
        return members;
    });
}

// Sets drawn from many small pools over a few hundred vertices of similar frequency: overlaps of
// every size, and far more vertices than the 64 most frequent that the pairwise route tests
// exactly, so its Bloom summaries and their false positives decide pairs.
std::vector<std::vector<std::uint32_t>> many_pools(std::mt19937& rng, int round) {
    const std::uint32_t universe = 150 + static_cast<std::uint32_t>(round % 4) * 100;
    std::uniform_int_distribution<std::uint32_t> pool_start(0, universe - 1);
    std::uniform_int_distribution<std::uint32_t> in_pool(0, 9);
    std::uniform_int_distribution<std::size_t> size(1, static_cast<std::size_t>(4 + round % 6));
    return distinct_sets(rng, static_cast<std::size_t>(100 + round % 100), [&] {
        const std::uint32_t start = pool_start(rng);
        std::set<std::uint32_t> members;
        const std::size_t k = size(rng);
        while (members.size() < k) members.insert((start + in_pool(rng)) % universe);
        return members;
    });
}

// The distinct sets among `sets` (each ascending), in random order.
std::vector<std::vector<std::uint32_t>> distinct_in_random_order(std::vector<std::vector<std::uint32_t>> sets, std::mt19937& rng) {
    std::sort(sets.begin(), sets.end());
    sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
    std::shuffle(sets.begin(), sets.end(), rng);
    return sets;
}

// Large sets sharing hundreds of vertices: overlap counts beyond one byte.
std::vector<std::vector<std::uint32_t>> large_overlaps(std::mt19937& rng, int round) {
    std::vector<std::vector<std::uint32_t>> sets;
    std::uniform_int_distribution<std::uint32_t> vertex(0, 699);
    for (int k = 0; k < 4 + round % 4; ++k) {
        std::set<std::uint32_t> members;
        while (members.size() < 320 + static_cast<std::size_t>(round % 7) * 20) members.insert(vertex(rng));
        sets.emplace_back(members.begin(), members.end());
    }
    for (int k = 0; k < 10; ++k) sets.push_back({vertex(rng), vertex(rng) + 700, vertex(rng) + 1400});
    for (auto& set : sets) std::sort(set.begin(), set.end());
    return distinct_in_random_order(std::move(sets), rng);
}

// Sunflowers: dozens of sets sharing one core each, with a petal or two of their own, over cores
// that overlap one another, and a few sets from the cores' vertices. One search joins a whole
// sunflower at the levels its core reaches, so the top-down passes meet many classes merged since
// their index was built, while the other sunflowers keep the pass going.
std::vector<std::vector<std::uint32_t>> sunflowers(std::mt19937& rng, int round) {
    std::vector<std::vector<std::uint32_t>> sets;
    std::uniform_int_distribution<std::uint32_t> core_vertex(0, 11);
    std::uint32_t fresh = 100;
    for (int flower = 0; flower < 2 + round % 3; ++flower) {
        std::set<std::uint32_t> core;
        while (core.size() < 3 + static_cast<std::size_t>((round + flower) % 4)) core.insert(core_vertex(rng));
        for (int petal = 0; petal < 30 + 10 * flower; ++petal) {
            std::vector<std::uint32_t> set(core.begin(), core.end());
            for (int k = 0; k <= petal % 2; ++k) set.push_back(fresh++);
            sets.push_back(set);
        }
    }
    for (int k = 0; k < 10; ++k) {
        std::set<std::uint32_t> members;
        while (members.size() < 2 + static_cast<std::size_t>(k % 5)) members.insert(core_vertex(rng));
        sets.emplace_back(members.begin(), members.end());
    }
    return distinct_in_random_order(std::move(sets), rng);
}

// Large sets with many of their subsets, nested in chains, beside a few sets of their own: the
// sets inside others are left out of the passes and of level 1 once the sets are this large.
std::vector<std::vector<std::uint32_t>> nested_large(std::mt19937& rng, int round) {
    std::vector<std::vector<std::uint32_t>> sets;
    std::uniform_int_distribution<std::uint32_t> vertex(0, 299);
    for (int big = 0; big < 2 + round % 3; ++big) {
        std::set<std::uint32_t> members;
        while (members.size() < 100 + static_cast<std::size_t>(round % 5) * 10) members.insert(vertex(rng));
        std::vector<std::uint32_t> chain(members.begin(), members.end());
        std::shuffle(chain.begin(), chain.end(), rng);
        for (std::size_t size = chain.size(); size >= 3; size = size * 3 / 4) {
            chain.resize(size);
            std::vector<std::uint32_t> set = chain;
            std::sort(set.begin(), set.end());
            sets.push_back(set);
        }
    }
    for (int k = 0; k < 8; ++k) {
        std::set<std::uint32_t> members;
        while (members.size() < 2 + static_cast<std::size_t>(k) * 9) members.insert(vertex(rng));
        sets.emplace_back(members.begin(), members.end());
    }
    return distinct_in_random_order(std::move(sets), rng);
}

using FamilyMaker = std::vector<std::vector<std::uint32_t>> (*)(std::mt19937&, int);

// The partitions of the first `levels` levels as join_overlapping_sets reads them out under `tuning`.
std::vector<Partition> found_levels(const std::vector<std::vector<std::uint32_t>>& sets, std::size_t levels,
                                    const Tuning& tuning, PlanLog* log = nullptr) {
    const TuningScope scope(tuning, log);
    std::vector<std::uint32_t> offsets{0}, labels;
    for (const auto& set : sets) {
        labels.insert(labels.end(), set.begin(), set.end());
        offsets.push_back(static_cast<std::uint32_t>(labels.size()));
    }
    const SetFamily family = make_set_family(offsets, labels);
    if (levels == 0) levels = family.at_least.size();
    std::vector<Partition> found(levels);
    join_overlapping_sets(family, levels, [&](std::size_t q, Dsu& classes) {
        std::vector<std::vector<std::uint32_t>> by_root(family.count());
        for (std::uint32_t s = 0; s < family.at_least[q]; ++s) by_root[classes.find(s)].push_back(family.input_index[s]);
        for (auto& members : by_root) {
            if (members.empty()) continue;
            std::sort(members.begin(), members.end());
            found[q].push_back(members);
        }
        std::sort(found[q].begin(), found[q].end());
    });
    return found;
}

class JoinOverlappingSets : public testing::TestWithParam<NamedTuning> {};

TEST_P(JoinOverlappingSets, EveryLevelAgreesWithTheDefinition) {
    struct Case {
        const char* name;
        FamilyMaker make;
        int rounds;
    };
    const Case cases[] = {{"pools", random_family, 400}, {"many pools", many_pools, 60}, {"large", large_overlaps, 6},
                          {"sunflowers", sunflowers, 12}, {"nested large", nested_large, 10}};
    for (const Case& family_case : cases) {
        std::mt19937 rng(17);
        for (int round = 0; round < family_case.rounds; ++round) {
            const auto sets = family_case.make(rng, round);
            std::size_t largest = 0;
            for (const auto& set : sets) largest = std::max(largest, set.size());
            // Fewer levels than the largest set, as the graph function asks for when it is bounded.
            const std::size_t levels = largest - (round % 3 == 0 && largest > 1 ? 1 : 0);
            const std::vector<Partition> found = found_levels(sets, levels, GetParam().tuning);
            for (std::size_t q = 0; q < levels; ++q) {
                ASSERT_EQ(found[q], brute_force::level_components(sets, q)) << family_case.name << " round " << round << " q " << q;
            }
        }
    }
}

// Thousands of sets of a few popular vertices: more sets than one block of the bit counts
// (64 x 16), overlaps of every size within a block and across blocks, and counts past seven. The
// definition, pair by pair: each pair sharing c vertices joins levels 0 .. c - 1.
TEST_P(JoinOverlappingSets, ManySetsOverFewVerticesAgreeWithTheDefinition) {
    std::mt19937 rng(29);
    for (const std::size_t count : {700u, 2300u}) {
        std::uniform_int_distribution<std::uint32_t> vertex(0, 39);
        std::uniform_int_distribution<std::size_t> size(1, 14);
        const auto sets = distinct_sets(rng, count, [&] {
            std::set<std::uint32_t> members;
            const std::size_t k = size(rng);
            while (members.size() < k) members.insert(vertex(rng) * 3);
            return members;
        });
        std::vector<std::vector<std::uint32_t>> label(15, std::vector<std::uint32_t>(count));
        for (auto& level : label) std::iota(level.begin(), level.end(), 0u);
        const auto root = [](std::vector<std::uint32_t>& level, std::uint32_t x) {
            while (level[x] != x) x = level[x] = level[level[x]];
            return x;
        };
        for (std::uint32_t a = 0; a < count; ++a) {
            for (std::uint32_t b = a + 1; b < count; ++b) {
                std::vector<std::uint32_t> common;
                std::set_intersection(sets[a].begin(), sets[a].end(), sets[b].begin(), sets[b].end(), std::back_inserter(common));
                for (std::size_t q = 0; q < common.size(); ++q) label[q][root(label[q], a)] = root(label[q], b);
            }
        }
        const std::vector<Partition> found = found_levels(sets, 0, GetParam().tuning);
        for (std::size_t q = 0; q < found.size(); ++q) {
            std::map<std::uint32_t, std::vector<std::uint32_t>> classes;
            for (std::uint32_t s = 0; s < count; ++s) {
                if (sets[s].size() > q) classes[root(label[q], s)].push_back(s);
            }
            Partition expected;
            for (auto& [_, members] : classes) expected.push_back(members);
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(found[q], expected) << count << " sets, q " << q;
        }
    }
}

// The class root of every set at each level, as join_overlapping_sets leaves them under `tuning`
// with `threads` threads, each stage that splits cut into as many blocks as it has units of work.
std::vector<std::vector<std::uint32_t>> roots_at_levels(const std::vector<std::vector<std::uint32_t>>& sets,
                                                        Tuning tuning, std::uint32_t threads) {
    tuning.threads = {threads, 0};
    const TuningScope scope(tuning);
    std::vector<std::uint32_t> offsets{0}, labels;
    for (const auto& set : sets) {
        labels.insert(labels.end(), set.begin(), set.end());
        offsets.push_back(static_cast<std::uint32_t>(labels.size()));
    }
    const SetFamily family = make_set_family(offsets, labels);
    std::vector<std::vector<std::uint32_t>> roots(family.at_least.size());
    join_overlapping_sets(family, family.at_least.size(), [&](std::size_t q, Dsu& classes) {
        for (std::uint32_t s = 0; s < family.at_least[q]; ++s) roots[q].push_back(classes.find(s));
    });
    return roots;
}

// The walks' blocks run on worker threads and their unions are applied in block order, which is the
// order of the one thread's unions: the same unions succeed in the same order, so every class keeps
// the same root (union by size keeps the first argument's root on a tie, so applying the blocks in
// another order moves roots even where the classes stay the same).
TEST_P(JoinOverlappingSets, SameRootsAtAnyThreadCount) {
    const FamilyMaker makers[] = {random_family, many_pools, large_overlaps, sunflowers, nested_large};
    std::mt19937 rng(41);
    for (const FamilyMaker make : makers) {
        for (int round = 0; round < 8; ++round) {
            const auto sets = make(rng, round);
            const auto one = roots_at_levels(sets, GetParam().tuning, 1);
            for (const std::uint32_t threads : {2u, 8u}) {
                ASSERT_EQ(roots_at_levels(sets, GetParam().tuning, threads), one) << "round " << round << ", " << threads << " threads";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tunings, JoinOverlappingSets, testing::ValuesIn(overlap_tunings()),
                         [](const testing::TestParamInfo<NamedTuning>& param) { return param.param.name; });

// A forced plan is the plan taken, and it is logged.
TEST(JoinOverlappingSets, FollowsAndLogsTheForcedPlan) {
    const std::vector<std::vector<std::uint32_t>> sets = {{0, 1, 2, 3}, {1, 2, 3, 4}, {2, 3, 4, 5}, {9, 10}};
    for (const NamedTuning& named : overlap_tunings()) {
        PlanLog log;
        found_levels(sets, 0, named.tuning, &log);
        ASSERT_EQ(log.overlap.size(), 1u) << named.name;
        const OverlapPlan& plan = log.overlap.front();
        const OverlapTuning& forced = named.tuning.overlap;
        if (forced.route) {
            EXPECT_EQ(plan.route, *forced.route) << named.name;
        }
        if (forced.kernels) {
            EXPECT_EQ(plan.kernels, *forced.kernels) << named.name;
        }
        if (forced.containers.value_or(false)) {
            EXPECT_TRUE(plan.containers) << named.name;
        }
        EXPECT_NE(describe(log).find("overlap:"), std::string::npos);
    }
}

// Over many vertices the postings are sorted in two radix passes: each list must still hold, in
// ascending order, exactly the sets with the vertex among all but their `dropped` last ones.
TEST(IndexPrefixes, ListsEverySetUnderItsPrefixVerticesInSetOrder) {
    const SetFamily family = skewed_distinct_family(5, 20000, 8, 6000, 7);
    ASSERT_GT(family.vertex_count, 4096u);
    for (const std::size_t dropped : {std::size_t{1}, std::size_t{2}}) {
        const PrefixPostings postings = index_prefixes(family, {.dropped = dropped, .count = family.count()}, {});
        std::vector<std::vector<std::uint32_t>> sets(family.vertex_count), rests(family.vertex_count);
        for (std::uint32_t s = 0; s < family.count(); ++s) {
            const auto prefix = family.prefix(s, dropped);
            for (std::uint32_t i = 0; i < prefix.size(); ++i) {
                sets[prefix[i]].push_back(s);
                rests[prefix[i]].push_back(family.offsets[s] + i + 1);
            }
        }
        for (std::uint32_t v = 0; v < family.vertex_count; ++v) {
            const auto listed = postings.of(v);
            ASSERT_EQ(std::vector<std::uint32_t>(listed.begin(), listed.end()), sets[v]) << "vertex " << v;
            for (std::uint32_t k = 0; k < listed.size(); ++k) {
                const auto rest = postings.rests[postings.offsets[v] + k];
                ASSERT_EQ(rest.begin, rests[v][k]);
                ASSERT_EQ(rest.end, family.offsets[listed[k] + 1]);
            }
        }
    }
}

// On several threads the two radix passes run per block of sets and per chunk of low buckets: the
// lists, their rests and the positions must come out exactly as one thread lays them out (by two
// radix passes or one scatter pass), with and without the sets that have a container.
TEST(IndexPrefixes, SameListsAtAnyThreadCount) {
    const SetFamily family = skewed_distinct_family(9, 30000, 9, 5000, 5);
    ASSERT_GT(family.vertex_count, 3u * 2048u);
    std::vector<std::uint32_t> container(family.count(), kNoId);
    for (std::uint32_t s = 1; s < family.count(); s += 3) container[s] = s - 1;
    const auto postings_at = [&](std::uint32_t threads, const PrefixSelection& selection) {
        Tuning tuning;
        tuning.overlap.direct_scatter_vertices = 0;
        tuning.threads = {threads, 0};
        const TuningScope scope(tuning);
        return index_prefixes(family, selection, {});
    };
    const PrefixSelection selections[] = {
        {.dropped = 1, .count = family.count()},
        {.dropped = 2, .count = family.count() / 2},
        {.dropped = 1, .count = family.count(), .container = &container, .rests = false, .positions = true},
        {.dropped = 0, .count = family.count(), .rests = false, .radix = false},
    };
    for (const PrefixSelection& selection : selections) {
        const PrefixPostings one = postings_at(1, selection);
        for (const std::uint32_t threads : {2u, 8u}) {
            const PrefixPostings many = postings_at(threads, selection);
            EXPECT_EQ(many.offsets, one.offsets) << threads << " threads";
            EXPECT_EQ(many.sets, one.sets) << threads << " threads";
            EXPECT_EQ(many.positions, one.positions) << threads << " threads";
            ASSERT_EQ(many.rests.size(), one.rests.size());
            for (std::size_t k = 0; k < one.rests.size(); ++k) {
                ASSERT_EQ(many.rests[k].begin, one.rests[k].begin) << threads << " threads, entry " << k;
                ASSERT_EQ(many.rests[k].end, one.rests[k].end) << threads << " threads, entry " << k;
            }
        }
    }
}

TEST(MakeSetFamily, NumbersBySizeAndVerticesRarestFirst) {
    // Sets {5, 9}, {9}, {1, 5, 9}: 9 is held three times, 5 twice, 1 once.
    const std::vector<std::uint32_t> offsets{0, 2, 3, 6};
    const std::vector<std::uint32_t> labels{9, 5, 9, 1, 9, 5};
    const SetFamily family = make_set_family(offsets, labels);
    EXPECT_EQ(family.input_index, (std::vector<std::uint32_t>{2, 0, 1}));
    EXPECT_EQ(family.at_least, (std::vector<std::uint32_t>{3, 2, 1}));
    EXPECT_EQ(family.vertex_label, (std::vector<std::uint32_t>{1, 5, 9}));
    EXPECT_EQ(family.vertices, (std::vector<std::uint32_t>{0, 1, 2, 1, 2, 2}));
}

// Compact labels are counted in a table, spread ones sorted: both give the same numbering.
TEST(MakeSetFamily, CompactAndSpreadLabelsNumberAlike) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::uint32_t> label(0, 2999);
    std::vector<std::uint32_t> offsets{0}, compact;
    for (int s = 0; s < 2000; ++s) {
        std::set<std::uint32_t> members;
        while (members.size() < 1 + static_cast<std::size_t>(s % 6)) members.insert(label(rng) % (1 + label(rng)));
        compact.insert(compact.end(), members.begin(), members.end());
        offsets.push_back(static_cast<std::uint32_t>(compact.size()));
    }
    std::vector<std::uint32_t> spread(compact);
    for (std::uint32_t& l : spread) l = l * 1000003u + 7u;  // monotone, far beyond 4 per incidence
    const SetFamily a = make_set_family(offsets, compact);
    const SetFamily b = make_set_family(offsets, spread);
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.input_index, b.input_index);
    ASSERT_EQ(a.vertex_label.size(), b.vertex_label.size());
    for (std::size_t v = 0; v < a.vertex_label.size(); ++v) EXPECT_EQ(a.vertex_label[v] * 1000003u + 7u, b.vertex_label[v]);
}

}  // namespace
}  // namespace facetry
