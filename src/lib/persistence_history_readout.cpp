// The read-outs of a persistence history: a life's vertex set, the lives alive at a weight, and the
// records of every life.
#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "lib/persistence_history.hpp"

namespace facetry {

LifeVertices::LifeVertices(const PersistenceHistory& history)
    : history_(history), life_mark_(history.life_count(), 0), vertex_mark_(history.labels.size(), 0) {}

// A walk over the life and its descendants, each marked as it is reached, so a life that two parts
// share is walked once; a vertex is marked as it is first seen.
std::span<const std::uint32_t> LifeVertices::dense(std::uint32_t life) {
    if (++mark_ == 0) {
        std::fill(life_mark_.begin(), life_mark_.end(), 0);
        std::fill(vertex_mark_.begin(), vertex_mark_.end(), 0);
        mark_ = 1;
    }
    out_.clear();
    stack_.assign(1, life);
    life_mark_[life] = mark_;
    const std::uint32_t size = history_.size[life];
    while (!stack_.empty() && out_.size() < size) {
        const std::uint32_t x = stack_.back();
        stack_.pop_back();
        for (const std::uint32_t v : history_.gained_by(x)) {
            if (vertex_mark_[v] != mark_) {
                vertex_mark_[v] = mark_;
                out_.push_back(v);
            }
        }
        for (const std::uint32_t child : history_.children_of(x)) {
            if (life_mark_[child] != mark_) {
                life_mark_[child] = mark_;
                stack_.push_back(child);
            }
        }
    }
    std::sort(out_.begin(), out_.end());
    return out_;
}

std::vector<Vertex> LifeVertices::labels(std::uint32_t life) {
    std::vector<Vertex> out;
    out.reserve(history_.size[life]);
    for (const std::uint32_t v : dense(life)) out.push_back(history_.labels[v]);
    return out;
}

// Present after every edge of weight <= weight: after step t = (steps of weight <= weight) - 1, at
// position p = t + 1. The nodes whose subtrees hold p are visited from the root down to p; those of
// node c all hold c, so for p < c they are the ones born by t (a prefix by birth), for p > c the
// ones not dead by t (a prefix by descending death), and for p = c all.
void lives_alive_at(const PersistenceHistory& history, double weight, Level q, std::vector<std::uint32_t>& out) {
    if (std::isnan(weight)) return;
    const auto p = static_cast<std::uint32_t>(
        std::upper_bound(history.step_weights.begin(), history.step_weights.end(), weight) - history.step_weights.begin());
    if (p == 0) return;
    const std::uint32_t positions = static_cast<std::uint32_t>(history.alive_offsets.size() - 1);
    const auto of_level = [&](const std::vector<std::uint32_t>& lives, std::uint32_t c) {
        const auto begin = lives.begin() + history.alive_offsets[c], end = lives.begin() + history.alive_offsets[c + 1];
        const auto first = std::partition_point(begin, end, [&](std::uint32_t life) { return history.q[life] < q; });
        return std::pair(first, std::partition_point(first, end, [&](std::uint32_t life) { return history.q[life] == q; }));
    };
    for (int k = std::countr_zero(positions) - 1; k >= 0; --k) {
        const std::uint32_t c = ((p >> (k + 1)) << (k + 1)) | (std::uint32_t{1} << k);
        if (p < c) {
            const auto [first, last] = of_level(history.alive_by_birth, c);
            for (auto it = first; it != last && history.birth_step[*it] < p; ++it) out.push_back(*it);
        } else if (p > c) {
            const auto [first, last] = of_level(history.alive_by_death, c);
            for (auto it = first; it != last && history.death_step[*it] >= p; ++it) out.push_back(*it);
        } else {
            const auto [first, last] = of_level(history.alive_by_birth, c);
            out.insert(out.end(), first, last);
            return;
        }
    }
}

// Lives in order of birth, so that each life's children have their sets already: a life's set is
// its largest child's, merged with the sorted vertices of its other children and its gained ones that
// the largest lacks. A life costs its size plus its other children's sizes, and a sort of what they add.
std::vector<PersistenceRecord> expand_history(const PersistenceHistory& history, const Interrupt& interrupt) {
    const std::uint32_t lives = history.life_count();
    std::vector<std::uint32_t> starts(std::size_t{history.step_count()} + 1, 0);
    for (const std::uint32_t birth : history.birth_step) ++starts[birth + 1];
    for (std::size_t s = 1; s < starts.size(); ++s) starts[s] += starts[s - 1];
    std::vector<std::uint32_t> by_birth(lives);
    for (std::uint32_t life = 0; life < lives; ++life) by_birth[starts[history.birth_step[life]]++] = life;

    std::vector<std::vector<std::uint32_t>> sets(lives);
    std::vector<std::uint32_t> mark(history.labels.size(), 0), added;
    std::uint32_t current = 0;
    for (const std::uint32_t life : by_birth) {
        const std::span<const std::uint32_t> children = history.children_of(life), gained = history.gained_by(life);
        std::vector<std::uint32_t>& set = sets[life];
        set.reserve(history.size[life]);
        if (children.empty()) {
            set.assign(gained.begin(), gained.end());
            continue;
        }
        const std::uint32_t largest = *std::max_element(children.begin(), children.end(), [&](std::uint32_t a, std::uint32_t b) {
            return history.size[a] < history.size[b];
        });
        ++current;  // a fresh mark per life: fewer lives than 2^32
        for (const std::uint32_t v : sets[largest]) mark[v] = current;
        added.clear();
        const auto add = [&](std::uint32_t v) {
            if (mark[v] != current) mark[v] = current, added.push_back(v);
        };
        for (const std::uint32_t child : children) {
            if (child != largest)
                for (const std::uint32_t v : sets[child]) add(v);
        }
        for (const std::uint32_t v : gained) add(v);
        std::sort(added.begin(), added.end());
        std::merge(sets[largest].begin(), sets[largest].end(), added.begin(), added.end(), std::back_inserter(set));
        interrupt.tick();
    }
    std::vector<PersistenceRecord> records;
    records.reserve(lives);
    for (std::uint32_t life = 0; life < lives; ++life) {
        std::vector<Vertex>& vertices = sets[life];
        for (std::uint32_t& v : vertices) v = history.labels[v];
        records.push_back({history.q[life], std::move(vertices), history.birth_weight(life), history.death_weight(life)});
        interrupt.tick();
    }
    return records;
}

}  // namespace facetry
