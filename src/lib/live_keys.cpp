#include "lib/live_keys.hpp"

#include "lib/internal_failure.hpp"

namespace facetry {

void LiveKeys::apply(ComponentChanges& changes, std::uint32_t step, const Interrupt& interrupt) {
    vanished_items_.clear();
    appeared_items_.clear();
    touched_.clear();
    ended_.clear();
    born_.clear();
    const auto note = [&](Item& item) {
        if (item.second.last_step == step) return;
        item.second.last_step = step;
        item.second.components_before_step = item.second.components;
        touched_.push_back(&item);
    };
    for (const ComponentKey& key : changes.vanished) {
        const auto it = map_.find(key);
        ensure(it != map_.end() && it->second.components > 0, "a vanished component was not live");
        note(*it);
        --it->second.components;
        vanished_items_.push_back(&*it);
        interrupt.tick();
    }
    for (ComponentKey& key : changes.appeared) {
        Item& item = *map_.try_emplace(std::move(key)).first;  // moves the key only when it is new
        note(item);
        ++item.second.components;
        appeared_items_.push_back(&item);
        interrupt.tick();
    }
    for (Item* item : touched_) {
        const Entry& entry = item->second;
        if (entry.components_before_step > 0 && entry.components == 0) {
            ended_.push_back(item);
        } else if (entry.components_before_step == 0 && entry.components > 0) {
            item->second.birth_step = step;
            born_.push_back(item);
        }
    }
}

}  // namespace facetry
