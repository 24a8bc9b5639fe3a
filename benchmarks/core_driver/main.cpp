// Times one core entry alone on a benchmark input file and prints one JSON object on stdout:
//
//   core_driver FILE [--max-q K] [--threads N]
//
// The file's kind picks the entry: simplices -> find_hierarchical_q_components; edges ->
// find_all_q_connected_components (--max-q K bounds the cliques, none by default); weighted edges ->
// calculate_persistent_q_components; --threads N lets its splittable stages take N worker threads, as
// the analysis engine's threads= does (1 by default, the facetry module's one). Reported: the entry's wall and CPU time (core_s, core_cpu_s), the
// time to read the file into the entry's input (read_s), the peak RSS after reading and at the end,
// the hardware event counts of the entry's user-space code where the kernel grants them, and what the
// result shows (the components per level, or the lives per level) for the benchmark to check against
// the module.
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "event_counters.hpp"
#include "graph_q_components/q_connected_components.hpp"
#include "input_file.hpp"
#include "lib/hierarchical_q_components.hpp"
#include "lib/persistent_q_components.hpp"
#include "lib/tuning.hpp"

namespace {

using namespace facetry;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The CPU time of this thread: on a shared machine the wall time also counts the stretches the
// scheduler gives to other processes, the CPU time only the entry's own (cache and memory-bandwidth
// contention still show in both).
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The peak RSS of this program's own memory: VmHWM, since ru_maxrss after an exec also holds the
// peak of the process image it replaced (for a child started by vfork, its parent's).
double peak_rss_mb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

template <class Levels>
std::string q_vector_json(const Levels& levels) {
    std::string out = "[";
    for (std::size_t q = 0; q < levels.size(); ++q) {
        if (q) out += ',';
        out += std::to_string(levels[q].size());
    }
    return out + "]";
}

// The entry's records: the result itself, or its `records` where the result also carries the labels.
template <class Result>
const std::vector<PersistenceRecord>& records_of(const Result& result) {
    if constexpr (std::is_same_v<Result, std::vector<PersistenceRecord>>) {
        return result;
    } else {
        return result.records;
    }
}

template <class Result>
std::string lives_per_q_json(const Result& result) {
    std::map<Level, std::size_t> per_q;
    for (const PersistenceRecord& r : records_of(result)) ++per_q[r.q];
    std::string out = "{";
    for (const auto& [q, n] : per_q) {
        if (out.size() > 1) out += ',';
        out += '"' + std::to_string(q) + "\":" + std::to_string(n);
    }
    return out + "}";
}

// Runs the entry between the clock and the counters; the result is read out (and freed) after both stop.
struct Timed {
    double core_s = 0;
    double core_cpu_s = 0;
    std::string result_json;
};

template <class Entry, class Describe>
Timed time_entry(bench::EventCounters& counters, Entry entry, Describe describe) {
    const Clock::time_point start = Clock::now();
    const double cpu_start = thread_cpu_seconds();
    counters.start();
    auto result = entry();
    counters.stop();
    Timed timed{seconds_since(start), thread_cpu_seconds() - cpu_start, {}};
    timed.result_json = describe(result);
    return timed;
}

// The clique-size bound as the graph entries take it (absent: none).
using Bound = std::optional<std::uint32_t>;

int run(const std::string& path, Bound max_q, std::uint32_t threads) {
    Tuning tuning;
    tuning.threads.count = threads;
    const TuningScope scope(tuning);
    const Clock::time_point read_start = Clock::now();
    bench::CaseInput input = bench::read_case_input(path);
    const double read_s = seconds_since(read_start);
    const double rss_after_read = peak_rss_mb();

    bench::EventCounters counters;
    Timed timed;
    const char* kind = "";
    switch (input.kind) {
        case bench::InputKind::simplices:
            kind = "simplices";
            timed = time_entry(counters, [&] { return find_hierarchical_q_components(std::move(input.simplices)); },
                               [](const SimplexHierarchy& h) { return "\"q_vector\":" + q_vector_json(h); });
            break;
        case bench::InputKind::edges:
            kind = "edges";
            timed = time_entry(counters, [&] { return find_all_q_connected_components(input.edges, max_q); },
                               [](const GraphComponentLevels& g) { return "\"q_vector\":" + q_vector_json(g.levels); });
            break;
        case bench::InputKind::weighted_edges:
            kind = "weighted_edges";
            timed = time_entry(counters,
                               [&] { return calculate_persistent_q_components(std::move(input.weighted_edges), max_q); },
                               [](const auto& r) { return "\"lives_per_q\":" + lives_per_q_json(r); });
            break;
    }
    std::string events = "{";
    for (const auto& [name, count] : counters.counts()) {
        if (events.size() > 1) events += ',';
        events += '"' + name + "\":" + std::to_string(count);
    }
    events += "}";
    std::printf("{\"kind\":\"%s\",\"threads\":%u,\"core_s\":%.6f,\"core_cpu_s\":%.6f,\"read_s\":%.6f,\"rss_after_read_mb\":%.1f,\"peak_rss_mb\":%.1f,"
                "\"events\":%s,%s}\n",
                kind, threads, timed.core_s, timed.core_cpu_s, read_s, rss_after_read, peak_rss_mb(), events.c_str(), timed.result_json.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Bound max_q;
    std::uint32_t threads = 1;
    bool understood = argc >= 2 && argc % 2 == 0;
    for (int i = 2; understood && i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--max-q") {
            max_q = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
        } else if (flag == "--threads") {
            threads = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
        } else {
            understood = false;
        }
    }
    if (!understood) {
        std::fprintf(stderr, "usage: %s FILE [--max-q K] [--threads N]\n", argv[0]);
        return 2;
    }
    try {
        return run(argv[1], max_q, threads);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "core_driver: %s\n", error.what());
        return 1;
    }
}
