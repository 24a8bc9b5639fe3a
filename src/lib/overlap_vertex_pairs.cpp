#include "lib/overlap_vertex_pairs.hpp"

#include <algorithm>
#include <cstddef>
#include <span>

#include "lib/ids.hpp"
#include "lib/internal_failure.hpp"
#include "lib/overlap_postings.hpp"
#include "lib/overlap_pair_levels.hpp"
#include "lib/overlap_prefetch.hpp"

namespace facetry {
namespace {

constexpr std::uint32_t kSampleEvery = 16;    // first vertices sampled by vertex_pair_work
constexpr std::uint32_t kTickEvery = 64;      // group steps per interrupt tick
constexpr std::uint32_t kPrefetchAhead = 32;  // postings

std::uint64_t entry(std::uint32_t high, std::uint32_t low) { return (std::uint64_t{high} << 32) | low; }
std::uint32_t vertex_of(std::uint64_t e) { return static_cast<std::uint32_t>(e >> 32); }
std::uint32_t set_of(std::uint64_t e) { return static_cast<std::uint32_t>(e); }

// |s ∩ t| for ascending s and t whose first common vertex is `first`; 0 when they share an earlier
// one (the pair is met under that vertex instead).
std::uint32_t overlap_from(std::span<const std::uint32_t> s, std::span<const std::uint32_t> t, std::uint32_t first) {
    std::uint32_t shared = 0;
    for (std::size_t i = 0, j = 0; i < s.size() && j < t.size();) {
        if (s[i] < t[j]) {
            ++i;
        } else if (t[j] < s[i]) {
            ++j;
        } else {
            if (shared == 0 && s[i] != first) return 0;
            ++shared;
            ++i;
            ++j;
        }
    }
    return shared;
}

// Two sets sharing c >= 2 vertices have their first common vertex a before the last vertex of
// both, and their second b after it. So the sets are taken by a (prefix postings without the last
// vertex), and under a by each vertex b after a: a group (a, b) is every set holding both.
// - Level 1: the sets of a group share two vertices and are joined in a chain, by one pass over the
//   entries that remembers the first set of each group.
// - Levels >= 2: a pair sharing >= 3 vertices has its second common vertex b before the last vertex
//   of both, so only those entries are kept (sorted into groups), and each set s under a marks,
//   over its groups, the later sets met. Each set met is checked by one merge, which gives the
//   exact overlap and rejects the pairs whose first common vertex is earlier: those are met under
//   it. Pairs sharing a alone, or a and the last vertex of one of them, meet nowhere.
class PairGroups {
public:
    PairGroups(const SetFamily& family, std::vector<Dsu>& levels, const Interrupt& interrupt)
        : family_(family), levels_(levels), interrupt_(interrupt), postings_(index_prefixes(family, {.count = family.count()}, interrupt)),
          seen_under_(family.vertex_count, kNoId), first_holder_(family.vertex_count), run_of_(family.vertex_count),
          met_(family.count(), false) {}

    void join_under(std::uint32_t a) {
        const std::uint32_t first = postings_.offsets[a], last = postings_.offsets[a + 1];
        if (last - first < 2) return;
        entries_.clear();
        for (std::uint32_t k = first; k < last; ++k) {
            // The sets lie far apart: ask for a later one's vertices (maybe under a later a) while
            // this one is read.
            interrupt_.tick();
            if (k + kPrefetchAhead < postings_.sets.size()) {
                prefetch(&family_.vertices[postings_.rests[k + kPrefetchAhead].begin]);
            }
            const std::uint32_t s = postings_.sets[k];
            const PrefixPostings::Rest rest = postings_.rests[k];
            std::uint32_t joined = kNoId;  // the holder s was last joined to: no second find for it
            for (std::uint32_t at = rest.begin; at < rest.end; ++at) {
                const std::uint32_t b = family_.vertices[at];
                if (seen_under_[b] == a) {
                    if (first_holder_[b] != joined) levels_[1].unite(first_holder_[b], s);
                    joined = first_holder_[b];
                } else {
                    seen_under_[b] = a;
                    first_holder_[b] = s;
                }
                if (at + 1 < rest.end) entries_.push_back(entry(b, s));
            }
        }
        if (levels_.size() <= 2 || entries_.size() < 2) return;
        std::sort(entries_.begin(), entries_.end());
        run_start_.clear();
        for (std::uint32_t i = 0; i < entries_.size(); ++i) {
            const std::uint32_t b = vertex_of(entries_[i]);
            if (i == 0 || b != vertex_of(entries_[i - 1])) {
                run_of_[b] = static_cast<std::uint32_t>(run_start_.size());
                run_start_.push_back(i);
            }
        }
        if (run_start_.size() == entries_.size()) return;  // no group of two
        run_start_.push_back(static_cast<std::uint32_t>(entries_.size()));
        cursor_.assign(run_start_.begin(), run_start_.end() - 1);
        for (std::uint32_t k = first; k < last; ++k) {
            const PrefixPostings::Rest rest = postings_.rests[k];
            if (rest.end - rest.begin >= 2) join_later(a, postings_.sets[k], {rest.begin, rest.end - 1});
        }
    }

private:
    // s against the later sets of its groups under a; `kept` is where its kept entries' vertices lie.
    void join_later(std::uint32_t a, std::uint32_t s, PrefixPostings::Rest kept) {
        for (std::uint32_t at = kept.begin; at < kept.end; ++at) {
            const std::uint32_t r = run_of_[family_.vertices[at]];
            const std::uint32_t own = cursor_[r]++;
            ensure(set_of(entries_[own]) == s, "pair group out of step with the set order");
            for (std::uint32_t k = own + 1; k < run_start_[r + 1]; ++k) {
                const std::uint32_t t = set_of(entries_[k]);
                if (!met_[t]) {
                    met_[t] = true;
                    touched_.push_back(t);
                }
                if ((k - own) % kTickEvery == 0) interrupt_.tick();
            }
        }
        for (const std::uint32_t t : touched_) {
            met_[t] = false;
            interrupt_.tick();
            const std::uint32_t shared = overlap_from(family_.set(s), family_.set(t), a);
            if (shared < 3) continue;
            join_pair_at_levels(levels_, s, t, shared);
        }
        touched_.clear();
    }

    const SetFamily& family_;
    std::vector<Dsu>& levels_;
    const Interrupt& interrupt_;
    const PrefixPostings postings_;
    std::vector<std::uint32_t> seen_under_;    // per vertex b: the last a it was met under
    std::vector<std::uint32_t> first_holder_;  // per vertex b: the first set of group (a, b)
    std::vector<std::uint64_t> entries_;       // kept (b, s) under the current a, sorted
    std::vector<std::uint32_t> run_start_;     // where each group (a, b) starts in entries_
    std::vector<std::uint32_t> run_of_;        // per vertex b: its group under the current a
    std::vector<std::uint32_t> cursor_;        // per group: the entry of the set joining now
    std::vector<bool> met_;                    // per set: met by the set joining now
    std::vector<std::uint32_t> touched_;
};

}  // namespace

void link_by_vertex_pairs(const SetFamily& family, std::vector<Dsu>& levels, const Interrupt& interrupt) {
    if (levels.size() < 2) return;
    PairGroups groups(family, levels, interrupt);
    for (std::uint32_t a = 0; a < family.vertex_count; ++a) groups.join_under(a);
}

VertexPairWork vertex_pair_work(const SetFamily& family, std::uint64_t bound, const Interrupt& interrupt) {
    VertexPairWork work;
    for (std::uint32_t s = 0; s < family.count(); ++s) {
        const std::uint64_t size = family.size_of(s);
        work.entries += size * (size - 1) / 2;
    }
    if (work.entries >= bound) return work;
    std::vector<std::uint64_t> sampled;  // the kept (a, b) entries under the sampled a
    for (std::uint32_t s = 0; s < family.count(); ++s) {
        const auto vertices = family.set(s);
        for (std::size_t i = 0; i + 2 < vertices.size(); ++i) {
            if (vertices[i] % kSampleEvery != 0) continue;
            for (std::size_t j = i + 1; j + 1 < vertices.size(); ++j) sampled.push_back(entry(vertices[i], vertices[j]));
        }
        interrupt.tick();
    }
    std::sort(sampled.begin(), sampled.end(), [&](std::uint64_t x, std::uint64_t y) {
        interrupt.tick();
        return x < y;
    });
    for (std::size_t i = 0, j = 0; i < sampled.size(); i = j) {
        while (j < sampled.size() && sampled[j] == sampled[i]) ++j;
        const std::uint64_t g = j - i;  // the sets of group (a, b)
        work.meetings += g * (g - 1) / 2 * kSampleEvery;
    }
    return work;
}

}  // namespace facetry
