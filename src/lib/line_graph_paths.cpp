#include "lib/line_graph_paths.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "lib/size_limit.hpp"

namespace facetry {

namespace {

constexpr std::uint32_t kLanes = 64;
constexpr std::int32_t kUnreached = -1;

// The adjacency in compressed rows, each row ascending when the pairs ascend.
struct Adjacency {
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> neighbours;

    std::span<const std::uint32_t> of(std::uint32_t v) const {
        return {neighbours.data() + offsets[v], neighbours.data() + offsets[v + 1]};
    }
};

Adjacency adjacency(const NodePairs& pairs, const Interrupt& interrupt) {
    if (pairs.first.size() != pairs.second.size()) throw std::invalid_argument("first and second must have the same length");
    checked_count(2 * pairs.first.size(), "pair ends");
    Adjacency graph;
    graph.offsets.assign(std::size_t{pairs.n} + 1, 0);
    for (std::size_t k = 0; k < pairs.first.size(); ++k) {
        for (const std::uint32_t v : {pairs.first[k], pairs.second[k]}) {
            if (v >= pairs.n)
                throw std::out_of_range("pair " + std::to_string(k) + " has the node " + std::to_string(v) +
                                        ", outside 0 .. " + std::to_string(pairs.n) + " - 1");
            ++graph.offsets[v + 1];
        }
        interrupt.tick();
    }
    for (std::uint32_t v = 0; v < pairs.n; ++v) graph.offsets[v + 1] += graph.offsets[v];
    graph.neighbours.resize(graph.offsets.back());
    std::vector<std::uint32_t> fill(graph.offsets.begin(), graph.offsets.end() - 1);
    // The smaller ends first, then the larger: each row comes out ascending for ascending pairs.
    for (std::size_t k = 0; k < pairs.first.size(); ++k) graph.neighbours[fill[pairs.second[k]]++] = pairs.first[k];
    for (std::size_t k = 0; k < pairs.first.size(); ++k) graph.neighbours[fill[pairs.first[k]]++] = pairs.second[k];
    return graph;
}

// One worker's state for the searches from its sources.
struct Search {
    std::vector<std::int32_t> distance;
    std::vector<std::uint32_t> order;  // the nodes reached, in the order reached
    std::vector<double> paths;         // shortest paths from the source (Brandes' sigma)
    std::vector<double> dependency;    // Brandes' delta

    explicit Search(std::uint32_t n, bool betweenness) : distance(n, kUnreached) {
        order.reserve(n);
        if (betweenness) {
            paths.assign(n, 0.0);
            dependency.assign(n, 0.0);
        }
    }
};

void search_from(const Adjacency& graph, std::uint32_t source, Search& search, PathSums& sums, double* betweenness,
                 const Interrupt* interrupt) {
    auto& distance = search.distance;
    auto& order = search.order;
    const bool counting = betweenness != nullptr;
    order.clear();
    order.push_back(source);
    distance[source] = 0;
    if (counting) search.paths[source] = 1.0;
    std::uint64_t total = 0;
    double harmonic = 0.0;
    for (std::size_t head = 0; head < order.size(); ++head) {
        const std::uint32_t u = order[head];
        const std::int32_t next = distance[u] + 1;
        for (const std::uint32_t v : graph.of(u)) {
            if (distance[v] == kUnreached) {
                distance[v] = next;
                order.push_back(v);
                total += static_cast<std::uint64_t>(next);
                harmonic += 1.0 / next;
            }
            if (counting && distance[v] == next) search.paths[v] += search.paths[u];
        }
        if (interrupt != nullptr) interrupt->tick();
    }
    sums.eccentricity[source] = static_cast<std::uint32_t>(distance[order.back()]);
    sums.reached[source] = static_cast<std::uint32_t>(order.size());
    sums.distance_sum[source] = total;
    sums.harmonic[source] = harmonic;
    if (counting) {
        // Brandes: each node's dependency passed to its predecessors, farthest nodes first.
        for (std::size_t k = order.size(); k-- > 0;) {
            const std::uint32_t w = order[k];
            const double share = (1.0 + search.dependency[w]) / search.paths[w];
            for (const std::uint32_t v : graph.of(w)) {
                if (distance[v] == distance[w] - 1) search.dependency[v] += search.paths[v] * share;
            }
            if (w != source) betweenness[w] += search.dependency[w];
        }
        for (const std::uint32_t v : order) search.paths[v] = search.dependency[v] = 0.0;
    }
    for (const std::uint32_t v : order) distance[v] = kUnreached;
}

// Runs visit(state, lane, source, checks) for every source 0 .. n - 1: lane l takes the sources l,
// l + lanes, ... in order, and the lanes are shared among the machine's cores, each thread with its
// own state from make_state(). Only the calling thread gets `checks` (the others nullptr), so only
// it answers Ctrl-C; a failure on any thread stops the others and is rethrown here.
template <class MakeState, class Visit>
void for_each_source(std::uint32_t n, std::uint32_t lanes, const MakeState& make_state, const Visit& visit,
                     const Interrupt& interrupt) {
    const std::uint32_t threads = std::max(1u, std::min(lanes, std::thread::hardware_concurrency()));
    std::atomic<std::uint32_t> next_lane{0};
    std::atomic<bool> stop{false};
    std::vector<std::exception_ptr> failures(threads);
    const auto work = [&](std::uint32_t t) {
        try {
            auto state = make_state();
            const Interrupt* checks = t == 0 ? &interrupt : nullptr;
            for (std::uint32_t lane; !stop.load(std::memory_order_relaxed) && (lane = next_lane++) < lanes;) {
                for (std::uint32_t source = lane; source < n && !stop.load(std::memory_order_relaxed); source += lanes)
                    visit(state, lane, source, checks);
            }
        } catch (...) {
            failures[t] = std::current_exception();
            stop = true;
        }
    };
    {
        std::vector<std::thread> workers;
        workers.reserve(threads - 1);
        try {
            for (std::uint32_t t = 1; t < threads; ++t) workers.emplace_back(work, t);
        } catch (...) {  // no thread to be had: the calling thread does the rest
        }
        work(0);
        for (auto& worker : workers) worker.join();
    }
    for (const auto& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

PathSums zeroed_sums(std::uint32_t n) {
    PathSums sums;
    sums.eccentricity.assign(n, 0);
    sums.reached.assign(n, 0);
    sums.distance_sum.assign(n, 0);
    sums.harmonic.assign(n, 0.0);
    return sums;
}

// One worker's state for the searches over the incidences: distances of sets, vertices expanded.
struct IncidenceSearch {
    std::vector<std::int32_t> distance;
    std::vector<std::uint8_t> expanded;
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> expanded_list;

    IncidenceSearch(std::uint32_t n, std::uint32_t vertex_count) : distance(n, kUnreached), expanded(vertex_count, 0) {
        order.reserve(n);
    }
};

// Sets meet through the vertices they share: a breadth-first search from set to vertex to set, each
// vertex expanded once, whose set levels are the distances of the 1-line graph.
void search_incidence_from(const DenseSets& sets, const Postings& postings, std::uint32_t source,
                           IncidenceSearch& search, PathSums& sums, const Interrupt* interrupt) {
    auto& distance = search.distance;
    auto& order = search.order;
    order.clear();
    order.push_back(source);
    distance[source] = 0;
    std::uint64_t total = 0;
    double harmonic = 0.0;
    for (std::size_t head = 0; head < order.size(); ++head) {
        const std::uint32_t u = order[head];
        const std::int32_t next = distance[u] + 1;
        for (const std::uint32_t v : sets.set(u)) {
            if (search.expanded[v] != 0) continue;
            search.expanded[v] = 1;
            search.expanded_list.push_back(v);
            for (const std::uint32_t w : postings.of(v)) {
                if (distance[w] != kUnreached) continue;
                distance[w] = next;
                order.push_back(w);
                total += static_cast<std::uint64_t>(next);
                harmonic += 1.0 / next;
            }
        }
        if (interrupt != nullptr) interrupt->tick();
    }
    sums.eccentricity[source] = static_cast<std::uint32_t>(distance[order.back()]);
    sums.reached[source] = static_cast<std::uint32_t>(order.size());
    sums.distance_sum[source] = total;
    sums.harmonic[source] = harmonic;
    for (const std::uint32_t v : order) distance[v] = kUnreached;
    for (const std::uint32_t v : search.expanded_list) search.expanded[v] = 0;
    search.expanded_list.clear();
}

}  // namespace

PathSums all_source_path_sums(const NodePairs& pairs, bool betweenness, const Interrupt& interrupt) {
    const Adjacency graph = adjacency(pairs, interrupt);
    const std::uint32_t n = pairs.n;
    PathSums sums = zeroed_sums(n);
    if (n == 0) return sums;
    // Each lane adds its sources' dependencies into its own row, and the rows are added in lane order
    // at the end: the sums depend on the lane count alone, not on the threads.
    const std::uint32_t lanes = std::min(kLanes, n);
    std::vector<double> lane_sums(betweenness ? std::size_t{lanes} * n : 0, 0.0);
    for_each_source(n, lanes, [&] { return Search(n, betweenness); },
                    [&](Search& search, std::uint32_t lane, std::uint32_t source, const Interrupt* checks) {
                        double* row = betweenness ? lane_sums.data() + std::size_t{lane} * n : nullptr;
                        search_from(graph, source, search, sums, row, checks);
                    }, interrupt);
    if (betweenness) {
        sums.betweenness.assign(n, 0.0);
        for (std::uint32_t lane = 0; lane < lanes; ++lane) {
            const double* row = lane_sums.data() + std::size_t{lane} * n;
            for (std::uint32_t v = 0; v < n; ++v) sums.betweenness[v] += row[v];
        }
        for (double& value : sums.betweenness) value /= 2;  // each unordered pair was met from both ends
    }
    return sums;
}

PathSums incidence_path_sums(const DenseSets& sets, const Interrupt& interrupt) {
    const std::uint32_t n = sets.count();
    PathSums sums = zeroed_sums(n);
    if (n == 0) return sums;
    const Postings postings = index_postings(sets, 1);
    for_each_source(n, std::min(kLanes, n), [&] { return IncidenceSearch(n, sets.vertex_count); },
                    [&](IncidenceSearch& search, std::uint32_t, std::uint32_t source, const Interrupt* checks) {
                        search_incidence_from(sets, postings, source, search, sums, checks);
                    }, interrupt);
    return sums;
}

std::vector<std::int64_t> distances_from(const NodePairs& pairs, std::uint32_t source, const Interrupt& interrupt) {
    const Adjacency graph = adjacency(pairs, interrupt);
    if (source >= pairs.n)
        throw std::out_of_range("source " + std::to_string(source) + " is outside 0 .. " + std::to_string(pairs.n) + " - 1");
    std::vector<std::int64_t> distance(pairs.n, -1);
    std::vector<std::uint32_t> order{source};
    distance[source] = 0;
    for (std::size_t head = 0; head < order.size(); ++head) {
        const std::uint32_t u = order[head];
        for (const std::uint32_t v : graph.of(u)) {
            if (distance[v] < 0) {
                distance[v] = distance[u] + 1;
                order.push_back(v);
            }
        }
        interrupt.tick();
    }
    return distance;
}

}  // namespace facetry
