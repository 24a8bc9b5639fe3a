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

void LevelComponents::join(std::uint32_t a, std::uint32_t b, ComponentChanges& changes) {
    if (a == b) return;
    // The union, and its hash: both parts' hashes less that of the vertices they share.
    const std::vector<std::uint32_t>& x = vertices_[a];
    const std::vector<std::uint32_t>& y = vertices_[b];
    std::vector<std::uint32_t> merged;
    merged.reserve(x.size() + y.size());
    std::uint64_t hash = hashes_[a] + hashes_[b];
    std::size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (x[i] < y[j]) {
            merged.push_back(x[i++]);
        } else if (y[j] < x[i]) {
            merged.push_back(y[j++]);
        } else {
            hash -= element_hash(x[i]);
            merged.push_back(x[i++]);
            ++j;
        }
    }
    merged.insert(merged.end(), x.begin() + static_cast<std::ptrdiff_t>(i), x.end());
    merged.insert(merged.end(), y.begin() + static_cast<std::ptrdiff_t>(j), y.end());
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
