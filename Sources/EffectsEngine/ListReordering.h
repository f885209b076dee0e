#pragma once
// The reordering rule shared by effect stacks and effect chains: `to` is the insertion index in the list
// before the move, so moving down by one is move(i, i + 2). Indices out of range change nothing.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace EffectsEngine {

template <class T>
bool moveElement(std::vector<T>& list, std::int64_t from, std::int64_t to) {
    const auto count = static_cast<std::int64_t>(list.size());
    if (from < 0 || from >= count) return false;
    const std::int64_t destination = from < to ? to - 1 : to;
    if (destination < 0 || destination > count - 1) return false;
    T moved = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + destination, std::move(moved));
    return true;
}

template <class T>
bool removeElement(std::vector<T>& list, std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(list.size())) return false;
    list.erase(list.begin() + index);
    return true;
}

}  // namespace EffectsEngine
