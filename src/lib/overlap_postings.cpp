#include "lib/overlap_postings.hpp"

#include <numeric>
#include <span>
#include <utility>

#include "lib/huge_pages.hpp"
#include "lib/ids.hpp"
#include "lib/tuning.hpp"
#include "lib/work_blocks.hpp"
#include "lib/worker_threads.hpp"

namespace facetry {
namespace {

constexpr unsigned kLowBits = 11;  // the first of the two radix passes: 2,048 buckets
constexpr std::uint32_t kLow = std::uint32_t{1} << kLowBits;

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
//
// On several threads both passes run per block and keep that order. The low pass cuts the sets into
// blocks: each block counts its entries per low bucket, the starts are summed bucket by bucket and,
// within a bucket, in block order, so each block scatters into slices of its own and by_low comes out
// as the one thread's. The high pass cuts by_low at bucket boundaries: a chunk's vertices are its
// buckets' alone, so each chunk counts its own vertices' lists and its entries per high bucket; the
// starts are summed per high bucket in chunk order, and each chunk places its entries in its slices.
// Besides the entries this takes one counter per low bucket per block and one per high bucket per
// chunk: O(I + V + blocks * (2,048 + V / 2,048)).
PrefixPostings index_prefixes(const SetFamily& family, const PrefixSelection& selection, const Interrupt& interrupt) {
    const std::size_t dropped = selection.dropped;
    const std::uint32_t count = selection.count;
    const std::vector<std::uint32_t>* const container = selection.container;
    const auto left_out = [&](std::uint32_t s) { return container != nullptr && (*container)[s] != kNoId; };
    PrefixPostings postings;
    postings.offsets = huge_page_vector<std::uint32_t>(std::size_t{family.vertex_count} + 1, 0);
    const auto make_lists = [&](std::uint32_t total) {
        postings.sets = huge_page_vector<std::uint32_t>(total);
        if (selection.rests) postings.rests = huge_page_vector<PrefixPostings::Rest>(total);
        if (selection.positions) postings.positions = huge_page_vector<std::uint32_t>(family.vertices.size(), kNoId);
    };
    const auto place = [&](std::uint32_t at, std::uint32_t s, std::uint32_t rest_begin) {
        postings.sets[at] = s;
        if (selection.rests) postings.rests[at] = {rest_begin, family.offsets[s + 1]};
        if (selection.positions) postings.positions[rest_begin - 1] = at;
    };
    const bool direct = family.vertex_count == 0 || family.vertex_count <= tuning().overlap.direct_scatter_vertices;
    const WorkBlocks blocks = direct ? WorkBlocks{{0, count}} : work_blocks(count, [&](std::uint32_t s) {
        return left_out(s) ? std::uint64_t{1} : 1 + family.prefix(s, dropped).size();
    });
    if (blocks.count() > 1) {
        const std::size_t set_blocks = blocks.count();
        std::vector<std::uint32_t> low_fill(set_blocks * kLow, 0);  // block b's counters at b * kLow
        run_blocks(set_blocks, blocks.threads, interrupt, [&](std::size_t b, const Interrupt& block_interrupt) {
            std::uint32_t* const counts = low_fill.data() + b * kLow;
            for (std::uint32_t s = blocks.starts[b]; s < blocks.starts[b + 1]; ++s) {
                if (left_out(s)) continue;
                for (const std::uint32_t v : family.prefix(s, dropped)) ++counts[v & (kLow - 1)];
                block_interrupt.tick();
            }
        });
        std::vector<std::uint32_t> low_start(kLow + 1);
        std::uint32_t total = 0;
        for (std::uint32_t low = 0; low < kLow; ++low) {
            low_start[low] = total;
            for (std::size_t b = 0; b < set_blocks; ++b) total += std::exchange(low_fill[b * kLow + low], total);
        }
        low_start[kLow] = total;
        std::vector<Posting> by_low = huge_page_vector<Posting>(total);
        run_blocks(set_blocks, blocks.threads, interrupt, [&](std::size_t b, const Interrupt& block_interrupt) {
            std::uint32_t* const fill = low_fill.data() + b * kLow;
            for (std::uint32_t s = blocks.starts[b]; s < blocks.starts[b + 1]; ++s) {
                if (left_out(s)) continue;
                const auto prefix = family.prefix(s, dropped);
                for (std::uint32_t i = 0; i < prefix.size(); ++i) {
                    by_low[fill[prefix[i] & (kLow - 1)]++] = {prefix[i], s, family.offsets[s] + i + 1};
                }
                block_interrupt.tick();
            }
        });
        std::vector<std::uint32_t>().swap(low_fill);
        const WorkBlocks chunks = work_blocks(kLow, [&](std::uint32_t low) {
            return std::uint64_t{1} + low_start[low + 1] - low_start[low];
        });
        const std::size_t highs = ((family.vertex_count - 1) >> kLowBits) + 1;
        std::vector<std::uint32_t> high_fill(chunks.count() * highs, 0);  // chunk c's counters at c * highs
        const auto chunk_entries = [&](std::size_t c) {
            return std::span<const Posting>(by_low.data() + low_start[chunks.starts[c]], by_low.data() + low_start[chunks.starts[c + 1]]);
        };
        run_blocks(chunks.count(), chunks.threads, interrupt, [&](std::size_t c, const Interrupt& block_interrupt) {
            std::uint32_t* const counts = high_fill.data() + c * highs;
            for (const Posting& posting : chunk_entries(c)) {
                ++postings.offsets[posting.vertex + 1];  // this chunk's vertex alone
                ++counts[posting.vertex >> kLowBits];
                block_interrupt.tick();
            }
        });
        std::partial_sum(postings.offsets.begin(), postings.offsets.end(), postings.offsets.begin());
        for (std::size_t h = 0; h < highs; ++h) {
            std::uint32_t at = postings.offsets[h << kLowBits];
            for (std::size_t c = 0; c < chunks.count(); ++c) at += std::exchange(high_fill[c * highs + h], at);
        }
        make_lists(total);
        run_blocks(chunks.count(), chunks.threads, interrupt, [&](std::size_t c, const Interrupt& block_interrupt) {
            std::uint32_t* const fill = high_fill.data() + c * highs;
            for (const Posting& posting : chunk_entries(c)) {
                place(fill[posting.vertex >> kLowBits]++, posting.set, posting.rest_begin);
                block_interrupt.tick();
            }
        });
        return postings;
    }
    for (std::uint32_t s = 0; s < count; ++s) {
        if (left_out(s)) continue;
        for (const std::uint32_t v : family.prefix(s, dropped)) ++postings.offsets[v + 1];
        interrupt.tick();
    }
    std::partial_sum(postings.offsets.begin(), postings.offsets.end(), postings.offsets.begin());
    const std::uint32_t total = postings.offsets.back();
    make_lists(total);
    if (direct || !selection.radix) {
        std::vector<std::uint32_t> fill(postings.offsets.begin(), postings.offsets.end() - 1);
        for (std::uint32_t s = 0; s < count; ++s) {
            if (left_out(s)) continue;
            const auto prefix = family.prefix(s, dropped);
            for (std::uint32_t i = 0; i < prefix.size(); ++i) place(fill[prefix[i]]++, s, family.offsets[s] + i + 1);
            interrupt.tick();
        }
        return postings;
    }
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
