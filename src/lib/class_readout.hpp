// The read-out of a level: each class of a Dsu over sets becomes the component whose vertex
// set is the union of its members' sets, ascending. The one read-out of the graph routes (maximal
// cliques and every clique): a stamp per dense vertex, one per class, drops the repeats, so a class
// costs its members' incidences and a sort of its union, O(Σ incidences + c log c).
#pragma once

#include <cstdint>
#include <vector>

#include "lib/dsu.hpp"
#include "lib/flat_components.hpp"
#include "lib/interrupt.hpp"
#include "lib/short_sort.hpp"
#include "lib/types.hpp"

namespace facetry {

class ClassReadout {
public:
    explicit ClassReadout(std::uint32_t vertex_count) : stamp_(vertex_count, 0) {}

    // Appends to `components` the union of the sets of the members of root's class:
    // for_each_vertex(member, visit) visits a member's vertices as dense ids below vertex_count, and
    // label(v) is the label of v. Labels ascend with nothing else assumed of the ids.
    template <class ForEachVertex, class Label>
    void add_class(const Dsu& classes, std::uint32_t root, ForEachVertex&& for_each_vertex, Label&& label,
                   FlatComponents<Vertex>& components, const Interrupt& interrupt) {
        const std::uint32_t mark = ++next_stamp_;  // classes are fewer than sets, so below 2^32
        covered_.clear();
        classes.for_each_member(root, [&](std::uint32_t member) {
            interrupt.tick();
            for_each_vertex(member, [&](std::uint32_t v) {
                if (stamp_[v] != mark) {
                    stamp_[v] = mark;
                    covered_.push_back(label(v));
                }
            });
        });
        sort_ascending(covered_);
        components.add(covered_);
    }

private:
    std::vector<std::uint32_t> stamp_;
    std::uint32_t next_stamp_ = 0;
    std::vector<Vertex> covered_;
};

}  // namespace facetry
