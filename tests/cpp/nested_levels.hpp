// Levels as nested vectors, the form tests write their expectations in and sort to compare.
#pragma once

#include <vector>

#include "lib/types.hpp"

namespace facetry {

template <class Member>
using NestedLevels = std::vector<std::vector<std::vector<Member>>>;

template <class Member>
NestedLevels<Member> nested(const std::vector<FlatComponents<Member>>& levels) {
    NestedLevels<Member> out;
    for (const FlatComponents<Member>& level : levels) {
        auto& components = out.emplace_back();
        for (const auto component : level) components.emplace_back(component.begin(), component.end());
    }
    return out;
}

}  // namespace facetry
