#include "graph_q_components/level_components.hpp"

#include <algorithm>
#include <iterator>

#include "lib/internal_failure.hpp"
#include "lib/seeded_hash.hpp"

namespace facetry {

std::uint32_t LevelComponents::add(std::span<const std::uint32_t> clique) {
    const std::uint32_t element = dsu_.add();
    vertices_.emplace_back(clique.begin(), clique.end());
    hashes_.push_back(set_hash(clique));
    changed_in_step_.push_back(step_);  // new: it had no earlier key to lose
    changed_.push_back(element);
    return element;
}

// A root about to be merged: its old key is reported once per step, and its set is given away,
// since the merge replaces it.
void LevelComponents::retire_set(std::uint32_t root, ComponentChanges& changes) {
    if (changed_in_step_[root] != step_) {
        changed_in_step_[root] = step_;
        vanished_roots_.emplace_back(root, static_cast<std::uint32_t>(changes.vanished.size()));
        changes.vanished.push_back({q_, std::move(vertices_[root]), hashes_[root]});
        changed_.push_back(root);
    }
    std::vector<std::uint32_t>().swap(vertices_[root]);
}

namespace {

// The union of two ascending sets, and the hash of the shared vertices. The larger set's runs between
// the smaller one's vertices are found by galloping (a doubling search, then a binary one) and copied
// whole, so a merge costs O(s log(l / s + 1)) comparisons and one copy of the l + s values, where a
// two-way merge compares l + s times: a large component taking in a clique costs little beyond the
// copy of its set.
std::vector<std::uint32_t> set_union(std::span<const std::uint32_t> smaller, std::span<const std::uint32_t> larger,
                                     std::uint64_t& shared_hash) {
    std::vector<std::uint32_t> merged;
    merged.reserve(smaller.size() + larger.size());
    auto from = larger.begin();
    for (const std::uint32_t v : smaller) {
        std::size_t step = 1;
        const auto left = static_cast<std::size_t>(larger.end() - from);
        while (step <= left && from[static_cast<std::ptrdiff_t>(step - 1)] < v) step *= 2;
        const auto low = from + static_cast<std::ptrdiff_t>(step / 2);
        const auto high = from + static_cast<std::ptrdiff_t>(std::min(step, left));
        auto at = std::lower_bound(low, high, v);
        merged.insert(merged.end(), from, at);
        merged.push_back(v);
        if (at != larger.end() && *at == v) {
            shared_hash += element_hash(v);
            ++at;
        }
        from = at;
    }
    merged.insert(merged.end(), from, larger.end());
    return merged;
}

}  // namespace

void LevelComponents::join(std::uint32_t a, std::uint32_t b, ComponentChanges& changes) {
    if (a == b) return;
    // The union, and its hash: both parts' hashes less that of the vertices they share.
    const std::vector<std::uint32_t>& x = vertices_[a];
    const std::vector<std::uint32_t>& y = vertices_[b];
    std::uint64_t shared_hash = 0;
    std::vector<std::uint32_t> merged = x.size() <= y.size() ? set_union(x, y, shared_hash) : set_union(y, x, shared_hash);
    const std::uint64_t hash = hashes_[a] + hashes_[b] - shared_hash;
    retire_set(a, changes);
    retire_set(b, changes);
    dsu_.unite(a, b);
    const std::uint32_t survivor = root(a);
    hashes_[survivor] = hash;
    vertices_[survivor] = std::move(merged);
}

void LevelComponents::finish_step(ComponentChanges& changes, const Interrupt& interrupt) {
    if (changed_.empty()) return;  // nothing noted: the step number may stay
    appeared_roots_.clear();
    for (const std::uint32_t element : changed_) {
        if (dsu_.is_root(element)) {
            appeared_roots_.emplace_back(element, static_cast<std::uint32_t>(changes.appeared.size()));
            changes.appeared.push_back({q_, vertices_[element], hashes_[element]});
        }
        interrupt.tick();
    }
    // A vanished root is a changed one, and so is the root its component ends in: that root appeared.
    if (!vanished_roots_.empty()) {
        std::sort(appeared_roots_.begin(), appeared_roots_.end());
        changes.vanished_into.resize(changes.vanished.size());
        for (const auto& [root, entry] : vanished_roots_) {
            const std::uint32_t now = dsu_.find(root);
            const auto at = std::lower_bound(appeared_roots_.begin(), appeared_roots_.end(), std::pair(now, 0u));
            ensure(at != appeared_roots_.end() && at->first == now, "a vanished component went into none that appeared");
            changes.vanished_into[entry] = at->second;
        }
        vanished_roots_.clear();
    }
    changed_.clear();
    ++step_;
}

}  // namespace facetry
