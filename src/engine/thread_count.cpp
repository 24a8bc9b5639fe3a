#include "engine/thread_count.hpp"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/imported_once.hpp"

namespace facetry::engine {

namespace nb = nanobind;

namespace {

// The process's cgroup path for the v2 hierarchy ("0::/path") or for the v1 controller `controller`
// ("N:cpu,cpuacct:/path"), from /proc/self/cgroup.
std::optional<std::string> cgroup_path(const std::string& controller) {
    std::ifstream file("/proc/self/cgroup");
    for (std::string line; std::getline(file, line);) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        if ((controller.empty() && controllers == ",,") ||
            (!controller.empty() && controllers.find("," + controller + ",") != std::string::npos)) {
            return line.substr(second + 1);
        }
    }
    return std::nullopt;
}

// The quota in cores (rounded up) from a quota and period in microseconds; none for no quota.
std::optional<double> quota_cores(double quota, double period) {
    if (!(quota > 0) || !(period > 0)) return std::nullopt;
    return std::ceil(quota / period);
}

// The first quota found in the cgroup's directory or, where the namespace hides it, the mount's root.
std::optional<double> cgroup_quota() {
    if (const auto path = cgroup_path("")) {
        for (const std::string& dir : {"/sys/fs/cgroup" + *path, std::string("/sys/fs/cgroup")}) {
            std::ifstream file(dir + "/cpu.max");
            std::string quota;
            double period = 0;
            if (file >> quota >> period) return quota == "max" ? std::nullopt : quota_cores(std::stod(quota), period);
        }
    }
    if (const auto path = cgroup_path("cpu")) {
        for (const std::string& mount : {std::string("/sys/fs/cgroup/cpu,cpuacct"), std::string("/sys/fs/cgroup/cpu")}) {
            for (const std::string& dir : {mount + *path, mount}) {
                std::ifstream quota_file(dir + "/cpu.cfs_quota_us"), period_file(dir + "/cpu.cfs_period_us");
                double quota = 0, period = 0;
                if (quota_file >> quota && period_file >> period) return quota_cores(quota, period);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::uint32_t available_cores() {
    static const std::uint32_t cores = [] {
        std::uint32_t count = 1;
        cpu_set_t mask;
        CPU_ZERO(&mask);
        if (sched_getaffinity(0, sizeof mask, &mask) == 0) count = static_cast<std::uint32_t>(std::max(CPU_COUNT(&mask), 1));
        try {
            if (const auto quota = cgroup_quota(); quota && *quota < count) count = static_cast<std::uint32_t>(std::max(*quota, 1.0));
        } catch (const std::exception&) {  // an unreadable quota is no quota
        }
        return std::min(count, kMostThreads);
    }();
    return cores;
}

std::uint32_t read_threads(nb::handle threads) {
    if (threads.is_none()) return available_cores();
    static nb::handle operator_slot;
    const nb::object index = imported_once(operator_slot, "operator").attr("index")(threads);
    std::int64_t value = std::numeric_limits<std::int64_t>::max();
    if (!nb::try_cast(index, value)) {  // beyond 64 bits: its sign decides
        const int negative = PyObject_RichCompareBool(index.ptr(), nb::int_(0).ptr(), Py_LT);
        if (negative < 0) throw nb::python_error();
        value = negative ? -1 : std::numeric_limits<std::int64_t>::max();
    }
    if (value < 1) {
        throw std::invalid_argument("threads must be None or an integer of at least 1, got " +
                                    std::string(nb::repr(threads).c_str()));
    }
    return static_cast<std::uint32_t>(std::min<std::int64_t>(value, kMostThreads));
}

}  // namespace facetry::engine
