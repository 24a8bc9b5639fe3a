// Weighted edges: calculate_persistent_q_components and the persistence history (expanded, and its
// lives' vertex sets and the lives alive at each weight read out) against lives tracked step by step
// over the components by definition of each growing graph.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "../tests/cpp/brute_force.hpp"
#include "byte_reader.hpp"
#include "expect.hpp"
#include "lib/persistence_history.hpp"
#include "lib/persistent_q_components.hpp"
#include "tuning_choice.hpp"

using namespace facetry;

namespace {

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Records compare by value with weights bit for bit, so -0.0 and 0.0 differ.
auto as_tuple(const PersistenceRecord& r) { return std::tuple(r.q, r.vertices, bits(r.birth), bits(r.death)); }

bool same_records(std::vector<PersistenceRecord> a, std::vector<PersistenceRecord> b) {
    auto less = [](const PersistenceRecord& x, const PersistenceRecord& y) { return as_tuple(x) < as_tuple(y); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return as_tuple(x) == as_tuple(y); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr double inf = std::numeric_limits<double>::infinity();
    static constexpr std::array<double, 16> weights{
        -2.5, -1.0, -0.0, 0.0, 0.5, 1.0, 1.0, 2.0, 2.0, 3.0, 1e300,
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::quiet_NaN(), inf, -inf, 4.0};

    fuzz::ByteReader in(data, size);
    const CliqueBound max_q = in.max_q();
    const std::uint32_t alphabet = 1 + in.below(7);
    std::vector<WeightedEdge> edges(in.below(15));
    for (WeightedEdge& e : edges) {
        e.u = in.vertex(alphabet);
        e.v = in.vertex(alphabet);
        e.weight = weights[in.below(static_cast<std::uint32_t>(weights.size()))];
    }

    const auto expected = brute_force::lives_by_step(edges, max_q);
    const TuningScope scope(fuzz::tuning_from(in));
    const std::vector<PersistenceRecord> actual = calculate_persistent_q_components(edges, max_q).records;

    std::size_t total = 0;
    for (const auto& group : expected) total += group.size();
    fuzz::expect(actual.size() == total, "number of records");
    for (const PersistenceRecord& r : actual) {
        fuzz::expect(brute_force::strictly_ascending(r.vertices), "record vertices not strictly ascending");
        fuzz::expect(r.birth <= r.death, "birth after death");
    }
    // Within a step the records come in any order, but the steps come in order.
    auto next = actual.begin();
    for (const auto& group : expected) {
        const auto end = next + static_cast<std::ptrdiff_t>(group.size());
        fuzz::expect(same_records({next, end}, group), "records of one step");
        next = end;
    }

    // The history's lives in the canonical order: grouped by death step as the records are (the
    // survivors last), ascending by birth step, q and vertices within a group.
    const PersistenceHistory history = calculate_persistence_history(edges, max_q);
    const std::vector<PersistenceRecord> expanded = expand_history(history);
    fuzz::expect(expanded.size() == total, "number of lives in the history");
    std::uint32_t life = 0;
    for (std::uint32_t step = 0; step < expected.size(); ++step) {
        const std::uint32_t first = life;
        for (; life < expanded.size() && history.death_step[life] == step; ++life) {
            if (life > first)
                fuzz::expect(std::tie(history.birth_step[life - 1], expanded[life - 1].q, expanded[life - 1].vertices) <
                                 std::tie(history.birth_step[life], expanded[life].q, expanded[life].vertices),
                             "lives of one death step not in the canonical order");
        }
        fuzz::expect(same_records({expanded.begin() + first, expanded.begin() + life}, expected[step]),
                     "history lives of one step");
    }
    LifeVertices reader(history);
    Level top = -1;
    for (std::uint32_t i = 0; i < history.life_count(); ++i) {
        fuzz::expect(reader.labels(i) == expanded[i].vertices, "vertex set read from the merges");
        top = std::max(top, history.q[i]);
    }
    for (const double w : weights) {
        for (Level q = 0; q <= top; ++q) {
            std::vector<std::uint32_t> alive, scanned;
            lives_alive_at(history, w, q, alive);
            std::sort(alive.begin(), alive.end());
            for (std::uint32_t i = 0; i < history.life_count(); ++i) {
                if (history.q[i] == q && expanded[i].birth <= w && (history.survives(i) || w < expanded[i].death))
                    scanned.push_back(i);
            }
            fuzz::expect(alive == scanned, "lives alive at a weight");
        }
    }
    return 0;
}
