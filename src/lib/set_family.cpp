#include "lib/set_family.hpp"

#include <algorithm>

#include "lib/huge_pages.hpp"
#include "lib/radix_sort.hpp"
#include "lib/relabelling.hpp"
#include "lib/size_limit.hpp"
#include "lib/tuning.hpp"
#include "lib/work_blocks.hpp"
#include "lib/worker_threads.hpp"

namespace facetry {

namespace {

// Dense ids for the distinct values among labels, rarer values first, equally frequent ones by value;
// fills the inverse map as well. O(I + largest label) through a label table (label_table_fits), else
// O(I) in radix passes over (label, position) pairs.
std::vector<std::uint32_t> vertex_ids_rarest_first(const std::vector<std::uint32_t>& labels,
                                                   std::vector<std::uint32_t>& label_of_id, const Interrupt& interrupt) {
    struct Run {  // the occurrences of one label: a stretch of `keyed` below, or just its count
        std::uint32_t begin;
        std::uint32_t length;
    };
    std::vector<std::uint32_t> ids = huge_page_vector<std::uint32_t>(labels.size());
    std::uint32_t largest = 0;
    for (const std::uint32_t label : labels) largest = std::max(largest, label);

    if (label_table_fits(largest, labels.size())) {
        std::vector<std::uint32_t> id_of(std::size_t{largest} + 1, 0);  // first the frequency
        for (const std::uint32_t label : labels) ++id_of[label];
        std::vector<Run> present;  // begin holds the label
        for (std::size_t label = 0; label < id_of.size(); ++label) {
            if (id_of[label] != 0) present.push_back({static_cast<std::uint32_t>(label), id_of[label]});
        }
        stable_sort_by_key(present, [](const Run& run) { return std::uint64_t{run.length}; }, interrupt);
        label_of_id.resize(present.size());
        for (std::uint32_t id = 0; id < present.size(); ++id) {
            label_of_id[id] = present[id].begin;
            id_of[present[id].begin] = id;
        }
        for (std::size_t k = 0; k < labels.size(); ++k) ids[k] = id_of[labels[k]];
        return ids;
    }

    // (label, position) pairs in label order.
    std::vector<std::uint64_t> keyed(labels.size());
    for (std::size_t k = 0; k < labels.size(); ++k) keyed[k] = (std::uint64_t{labels[k]} << 32) | k;
    stable_sort_by_key(keyed, [](std::uint64_t item) { return item >> 32; }, interrupt);

    // Runs of one label; a run's length is the label's frequency. Stable ordering of the runs by
    // length keeps equal frequencies in label order.
    std::vector<Run> runs;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (k == 0 || (keyed[k] >> 32) != (keyed[k - 1] >> 32)) runs.push_back({static_cast<std::uint32_t>(k), 0});
        ++runs.back().length;
    }
    stable_sort_by_key(runs, [](const Run& run) { return std::uint64_t{run.length}; }, interrupt);

    label_of_id.resize(runs.size());
    for (std::uint32_t id = 0; id < runs.size(); ++id) {
        label_of_id[id] = static_cast<std::uint32_t>(keyed[runs[id].begin] >> 32);
        for (std::uint32_t k = runs[id].begin; k < runs[id].begin + runs[id].length; ++k) {
            ids[static_cast<std::uint32_t>(keyed[k])] = id;
        }
    }
    return ids;
}

}  // namespace

SetFamily make_set_family(std::span<const std::uint32_t> input_offsets, std::span<const std::uint32_t> labels,
                          const Interrupt& interrupt) {
    SetFamily family;
    const auto n = checked_count(input_offsets.size() - 1, "sets");
    checked_count(labels.size(), "vertex incidences");
    std::uint32_t largest = 0;
    for (std::uint32_t i = 0; i < n; ++i) largest = std::max(largest, input_offsets[i + 1] - input_offsets[i]);

    // Counting sort by descending size, stable within a size.
    std::vector<std::uint32_t> next_id(std::size_t{largest} + 2, 0);
    for (std::uint32_t i = 0; i < n; ++i) ++next_id[input_offsets[i + 1] - input_offsets[i]];
    for (std::size_t size = largest; size-- > 0;) next_id[size] += next_id[size + 1];
    family.at_least.assign(next_id.begin() + 1, next_id.end() - 1);  // at_least[q] = sets of size >= q + 1
    for (std::size_t size = 0; size <= largest; ++size) next_id[size] = next_id[size + 1];
    family.input_index.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) family.input_index[next_id[input_offsets[i + 1] - input_offsets[i]]++] = i;

    std::vector<std::uint32_t> ordered;
    ordered.reserve(labels.size());
    family.offsets.reserve(std::size_t{n} + 1);
    advise_huge_pages(family.offsets.data(), (std::size_t{n} + 1) * sizeof(std::uint32_t));
    family.offsets.push_back(0);
    for (const std::uint32_t i : family.input_index) {
        ordered.insert(ordered.end(), labels.begin() + input_offsets[i], labels.begin() + input_offsets[i + 1]);
        family.offsets.push_back(static_cast<std::uint32_t>(ordered.size()));
        interrupt.tick();
    }
    interrupt.tick();  // the numbering is a few linear passes
    family.vertices = vertex_ids_rarest_first(ordered, family.vertex_label, interrupt);
    family.vertex_count = static_cast<std::uint32_t>(family.vertex_label.size());
    // Each set's sort touches its own stretch alone: on several threads the sets are cut into blocks.
    const WorkBlocks blocks = work_blocks(n, [&](std::uint32_t s) { return std::uint64_t{1} + family.size_of(s); });
    run_blocks(blocks.count(), blocks.threads, interrupt, [&](std::size_t b, const Interrupt& checks) {
        for (std::uint32_t s = blocks.starts[b]; s < blocks.starts[b + 1]; ++s) {
            checks.tick();
            const auto first = family.vertices.begin() + static_cast<std::ptrdiff_t>(family.offsets[s]);
            std::sort(first, first + static_cast<std::ptrdiff_t>(family.size_of(s)));
        }
    });
    return family;
}

}  // namespace facetry
