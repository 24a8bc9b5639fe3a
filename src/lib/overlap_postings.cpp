#include "lib/overlap_postings.hpp"

#include <numeric>

#include "lib/huge_pages.hpp"
#include "lib/ids.hpp"
#include "lib/tuning.hpp"

namespace facetry {
namespace {

constexpr unsigned kLowBits = 11;  // the first of the two radix passes: 2,048 buckets

struct Posting {
    std::uint32_t vertex;
    std::uint32_t set;
    std::uint32_t rest_begin;
};

}  // namespace

// The entries are made in ascending set order and placed by a stable counting sort on the vertex.
// Over many vertices one scatter pass would write to as many places at once, missing the cache on
// nearly every entry, so it is done as two radix passes on the vertex (low bits, then high bits),
// each writing to few places.
PrefixPostings index_prefixes(const SetFamily& family, const PrefixSelection& selection, const Interrupt& interrupt) {
    const std::size_t dropped = selection.dropped;
    const std::uint32_t count = selection.count;
    const std::vector<std::uint32_t>* const container = selection.container;
    const auto left_out = [&](std::uint32_t s) { return container != nullptr && (*container)[s] != kNoId; };
    PrefixPostings postings;
    postings.offsets = huge_page_vector<std::uint32_t>(std::size_t{family.vertex_count} + 1, 0);
    for (std::uint32_t s = 0; s < count; ++s) {
        if (left_out(s)) continue;
        for (const std::uint32_t v : family.prefix(s, dropped)) ++postings.offsets[v + 1];
        interrupt.tick();
    }
    std::partial_sum(postings.offsets.begin(), postings.offsets.end(), postings.offsets.begin());
    const std::uint32_t total = postings.offsets.back();
    postings.sets = huge_page_vector<std::uint32_t>(total);
    if (selection.rests) postings.rests = huge_page_vector<PrefixPostings::Rest>(total);
    if (selection.positions) postings.positions = huge_page_vector<std::uint32_t>(family.vertices.size(), kNoId);
    const auto place = [&](std::uint32_t at, std::uint32_t s, std::uint32_t rest_begin) {
        postings.sets[at] = s;
        if (selection.rests) postings.rests[at] = {rest_begin, family.offsets[s + 1]};
        if (selection.positions) postings.positions[rest_begin - 1] = at;
    };
    if (family.vertex_count == 0 || family.vertex_count <= tuning().overlap.direct_scatter_vertices) {
        std::vector<std::uint32_t> fill(postings.offsets.begin(), postings.offsets.end() - 1);
        for (std::uint32_t s = 0; s < count; ++s) {
            if (left_out(s)) continue;
            const auto prefix = family.prefix(s, dropped);
            for (std::uint32_t i = 0; i < prefix.size(); ++i) place(fill[prefix[i]]++, s, family.offsets[s] + i + 1);
            interrupt.tick();
        }
        return postings;
    }
    constexpr std::uint32_t kLow = std::uint32_t{1} << kLowBits;
    std::vector<std::uint32_t> low_start(kLow + 1, 0);
    for (std::uint32_t v = 0; v < family.vertex_count; ++v) {
        low_start[(v & (kLow - 1)) + 1] += postings.offsets[v + 1] - postings.offsets[v];
    }
    std::partial_sum(low_start.begin(), low_start.end(), low_start.begin());
    std::vector<Posting> by_low = huge_page_vector<Posting>(total);
    for (std::uint32_t s = 0; s < count; ++s) {
        if (left_out(s)) continue;
        const auto prefix = family.prefix(s, dropped);
        for (std::uint32_t i = 0; i < prefix.size(); ++i) {
            by_low[low_start[prefix[i] & (kLow - 1)]++] = {prefix[i], s, family.offsets[s] + i + 1};
        }
        interrupt.tick();
    }
    // The high pass places each entry where its vertex's postings start, in the low pass's order.
    const std::uint32_t highs = ((family.vertex_count - 1) >> kLowBits) + 1;
    std::vector<std::uint32_t> high_fill(highs);
    for (std::uint32_t h = 0; h < highs; ++h) high_fill[h] = postings.offsets[h << kLowBits];
    for (const Posting& posting : by_low) {
        place(high_fill[posting.vertex >> kLowBits]++, posting.set, posting.rest_begin);
        interrupt.tick();
    }
    return postings;
}

}  // namespace facetry
