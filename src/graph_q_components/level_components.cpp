#include "graph_q_components/level_components.hpp"

#include <algorithm>
#include <iterator>

namespace facetry {

std::uint32_t LevelComponents::add(std::span<const std::uint32_t> clique) {
    const std::uint32_t element = dsu_.add();
    vertices_.emplace_back(clique.begin(), clique.end());
    changed_in_step_.push_back(step_);  // new: it had no earlier key to lose
    changed_.push_back(element);
    return element;
}

void LevelComponents::note_change(std::uint32_t root, ComponentChanges& changes) {
    if (changed_in_step_[root] == step_) return;
    changed_in_step_[root] = step_;
    changes.vanished.push_back({q_, vertices_[root]});
    changed_.push_back(root);
}

std::uint32_t LevelComponents::join(std::uint32_t a, std::uint32_t b, ComponentChanges& changes) {
    if (a == b) return a;
    note_change(a, changes);
    note_change(b, changes);
    dsu_.unite(a, b);
    const std::uint32_t survivor = root(a), absorbed = survivor == a ? b : a;
    std::vector<std::uint32_t> merged;
    merged.reserve(vertices_[a].size() + vertices_[b].size());
    std::set_union(vertices_[a].begin(), vertices_[a].end(), vertices_[b].begin(), vertices_[b].end(),
                   std::back_inserter(merged));
    vertices_[survivor] = std::move(merged);
    std::vector<std::uint32_t>().swap(vertices_[absorbed]);
    return survivor;
}

void LevelComponents::finish_step(ComponentChanges& changes, const Interrupt& interrupt) {
    if (changed_.empty()) return;  // nothing noted: the step number may stay
    for (const std::uint32_t element : changed_) {
        if (dsu_.is_root(element)) changes.appeared.push_back({q_, vertices_[element]});
        interrupt.tick();
    }
    changed_.clear();
    ++step_;
}

}  // namespace facetry
