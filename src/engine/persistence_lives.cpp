#include "engine/persistence_lives.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/input_arrays.hpp"
#include "engine/output_arrays.hpp"
#include "engine/sigint_watch.hpp"
#include "lib/thread_failures.hpp"

namespace facetry::engine {

namespace nb = nanobind;

PersistenceLives::PersistenceLives(PersistenceHistory&& history) : history_(std::move(history)) {
    gained_labels_.reserve(std::max<std::size_t>(history_.gained.size(), 1));  // a real address when empty
    for (const std::uint32_t v : history_.gained) gained_labels_.push_back(history_.labels[v]);
    survives_.reserve(std::max<std::size_t>(history_.life_count(), 1));
    for (std::uint32_t life = 0; life < history_.life_count(); ++life) survives_.push_back(history_.survives(life));
    // The views need real addresses also for arrays without entries.
    for (auto* array : {&history_.birth_step, &history_.death_step, &history_.size, &history_.children})
        if (array->empty()) array->reserve(1);
    if (history_.q.empty()) history_.q.reserve(1);
    if (history_.step_weights.empty()) history_.step_weights.reserve(1);
}

std::uint32_t PersistenceLives::checked_life(std::int64_t life) const {
    if (life < 0 || life >= std::int64_t{history_.life_count()}) {
        throw std::out_of_range("life " + std::to_string(life) + " is out of range for " +
                                std::to_string(history_.life_count()) + " lives");
    }
    return static_cast<std::uint32_t>(life);
}

nb::object PersistenceLives::vertices(std::int64_t life) {
    prepare_thread_for_failures();
    const std::uint32_t checked = checked_life(life);
    if (!reader_) reader_.emplace(history_);
    return to_numpy(reader_->labels(checked));
}

nb::tuple PersistenceLives::vertices_of(nb::handle lives_object) const {
    prepare_thread_for_failures();
    const AnyArray lives_array = as_array(lives_object, "lives");
    SigintWatch watch;
    std::vector<std::int64_t> offsets{0};
    std::vector<Vertex> vertices;
    {
        const nb::gil_scoped_release unlocked;
        const Interrupt& interrupt = watch.interrupt();
        const std::vector<std::uint32_t> lives = read_life_indices(lives_array, "lives", history_.life_count(), interrupt);
        std::size_t total = 0;
        for (const std::uint32_t life : lives) total += history_.size[life];
        offsets.reserve(lives.size() + 1);
        vertices.reserve(std::max<std::size_t>(total, 1));
        LifeVertices reader(history_);  // this call's own: others may read this object meanwhile
        for (const std::uint32_t life : lives) {
            for (const std::uint32_t v : reader.dense(life)) vertices.push_back(history_.labels[v]);
            offsets.push_back(static_cast<std::int64_t>(vertices.size()));
            interrupt.tick();
        }
    }
    watch.finish();
    return nb::make_tuple(to_numpy(std::move(offsets)), to_numpy(std::move(vertices)));
}

nb::object PersistenceLives::alive_at(double weight, std::int64_t q) const {
    std::vector<std::uint32_t> found;
    if (q >= std::numeric_limits<Level>::min() && q <= std::numeric_limits<Level>::max())
        lives_alive_at(history_, weight, static_cast<Level>(q), found);
    std::sort(found.begin(), found.end());
    return to_numpy(std::vector<std::int64_t>(found.begin(), found.end()));
}

}  // namespace facetry::engine
