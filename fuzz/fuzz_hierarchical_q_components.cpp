// Simplex lists: find_hierarchical_q_components against the components by definition.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/cpp/brute_force.hpp"
#include "byte_reader.hpp"
#include "expect.hpp"
#include "lib/hierarchical_q_components.hpp"
#include "tuning_choice.hpp"

using namespace facetry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ByteReader in(data, size);
    const std::uint32_t alphabet = 1 + in.below(8);
    std::vector<std::vector<Vertex>> simplices(in.below(13));
    for (auto& simplex : simplices) {
        simplex.resize(in.below(7));  // repeated vertices count once, so this is an upper bound
        for (Vertex& v : simplex) v = in.vertex(alphabet);
    }

    const NestedLevels<SimplexIndex> expected = brute_force::simplex_list_components(simplices);
    const TuningScope scope(fuzz::tuning_from(in));
    NestedLevels<SimplexIndex> actual = nested(find_hierarchical_q_components(simplices));

    fuzz::expect(actual.size() == expected.size(), "number of levels");
    for (std::size_t q = 0; q < actual.size(); ++q) {
        for (const auto& component : actual[q])
            fuzz::expect(brute_force::strictly_ascending(component), "component members not strictly ascending");
        // Level 0 comes in ascending order of smallest index; the other levels in any order.
        if (q > 0) std::sort(actual[q].begin(), actual[q].end());
        fuzz::expect(actual[q] == expected[q], q == 0 ? "components of level 0" : "components of a level above 0");
    }
    return 0;
}
