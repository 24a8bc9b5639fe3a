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

#include "brute_force.hpp"
#include "byte_reader.hpp"
#include "lib/persistence_history.hpp"
#include "lib/persistent_q_components.hpp"
#include "tuning_choice.hpp"

using namespace facetry;

namespace {

using Key = std::pair<Level, std::vector<Vertex>>;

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

// Records grouped by the step that ends them, the survivors of the last step as a last group.
std::vector<std::vector<PersistenceRecord>> lives_by_definition(std::vector<WeightedEdge> edges, CliqueBound max_q) {
    std::erase_if(edges, [](const WeightedEdge& e) { return !std::isfinite(e.weight); });
    std::stable_sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) { return a.weight < b.weight; });
    std::vector<std::vector<PersistenceRecord>> groups;
    std::vector<Edge> graph;
    std::map<Key, double> live;
    for (const WeightedEdge& e : edges) {
        graph.push_back({e.u, e.v});
        const NestedLevels<Vertex> levels = fuzz::graph_components(fuzz::small_graph(graph), max_q);
        std::map<Key, double> now;
        for (std::size_t q = 0; q < levels.size(); ++q)
            for (const auto& component : levels[q]) {
                Key key{static_cast<Level>(q), component};
                const auto alive = live.find(key);
                now.emplace(key, alive == live.end() ? e.weight : alive->second);
            }
        auto& ended = groups.emplace_back();
        for (const auto& [key, birth] : live)
            if (!now.count(key)) ended.push_back({key.first, key.second, birth, e.weight});
        live = std::move(now);
    }
    auto& survivors = groups.emplace_back();
    for (const auto& [key, birth] : live) survivors.push_back({key.first, key.second, birth, edges.back().weight});
    return groups;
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

    const auto expected = lives_by_definition(edges, max_q);
    const TuningScope scope(fuzz::tuning_from(in));
    const std::vector<PersistenceRecord> actual = calculate_persistent_q_components(edges, max_q).records;

    std::size_t total = 0;
    for (const auto& group : expected) total += group.size();
    fuzz::expect(actual.size() == total, "number of records");
    for (const PersistenceRecord& r : actual) {
        fuzz::expect(fuzz::strictly_ascending(r.vertices), "record vertices not strictly ascending");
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
